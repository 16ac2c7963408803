import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { SHORTCUTS } from "../../foundation/shell/shortcuts";
import type { MessageKey, Translate } from "../../foundation/shell/translate";
import { isComposing, isImeKey, markCompositionEnd } from "../../foundation/shell/ime";
import type { Locale, Zone } from "../time";
import type { PaletteCommand } from "./commands";
import { requestCapture, type CaptureInput } from "./captureRequest";
import type { CaptureReply } from "./captureDraft";
import { encodeImage, firstImageFile, type AttachedImage } from "./image";
import { flatOptions, paletteGroups, stepActive, withEvents, type PaletteOption } from "./options";
import { EventResult, EventsHeading, useEventSearch, type PaletteEventSearch } from "../search";
import "./palette.css";
import { pagePlatform, withCommandKey } from "../../foundation/platform";
import { useFocusTrap } from "../../foundation/shell/useFocusTrap";

export interface PaletteProps {
  open: boolean;
  t: Translate;
  locale: Locale;
  displayZone: Zone;
  commands: readonly PaletteCommand[];
  seen: ReadonlySet<string>;
  quickAddAvailable: boolean;
  onClose(): void;
  onRun(command: PaletteCommand): void;
  onCaptured(reply: CaptureReply): void;
  onCapturingChange(capturing: boolean): void;
  showToast(text: string): void;
  /** Events found as the user types; without it the palette searches nothing. */
  eventSearch?: PaletteEventSearch;
}

const SECTION_HEADINGS: Record<string, MessageKey> = {
  New: "cmd.new",
  Actions: "cmd.section.actions",
  View: "cmd.section.view",
  Settings: "settings.title",
};

function optionKey(option: PaletteOption): string {
  if (option.kind === "capture") return "capture";
  if (option.kind === "event") return `event-${option.event.id}`;
  return option.command.id;
}

function keysOf(command: PaletteCommand): readonly string[] {
  if (command.keys) return command.keys;
  return SHORTCUTS.find((s) => s.id === command.shortcutId)?.keys ?? [];
}

function Caps({ keys }: { keys: readonly string[] }): ReactNode {
  return (
    <span className="palette-keys">
      {keys.map((k) => (
        <kbd key={k}>{withCommandKey(k, pagePlatform())}</kbd>
      ))}
    </span>
  );
}

/**
 * The command palette and quick add. Stays mounted while signed in so that the
 * query of a failed capture is still there when the panel opens again.
 */
export function Palette(p: PaletteProps) {
  const { t } = p;
  const [query, setQuery] = useState("");
  const [active, setActive] = useState(0);
  const [image, setImage] = useState<AttachedImage | null>(null);
  const [dropZone, setDropZone] = useState(false);
  const [capturing, setCapturing] = useState(false);
  const inputRef = useRef<HTMLInputElement>(null);
  const dialogRef = useRef<HTMLDivElement>(null);
  useFocusTrap(dialogRef, p.open);
  const listRef = useRef<HTMLDivElement>(null);
  // Where the pointer was last seen over the list. The browser also reports a
  // pointer that rests while the rows move under it; only a real move picks a
  // row, so a resting pointer never takes over from the keyboard.
  const pointer = useRef<{ x: number; y: number } | null>(null);
  const fileRef = useRef<HTMLInputElement>(null);

  const titled = useMemo(
    () =>
      p.commands.map((command) => ({
        command,
        title: command.title ?? (t(command.titleKey) as string),
      })),
    [p.commands, t],
  );
  const search = p.eventSearch;
  const searchOnly = search?.searchOnly ?? false;
  const found = useEventSearch(
    query,
    p.open && search !== undefined && image === null,
    search?.zone ?? p.displayZone,
    search?.includeHidden ?? false,
  );
  const searching = search !== undefined && image === null && query.trim() !== "";
  const groups = useMemo(
    () =>
      withEvents(
        searchOnly ? [] : paletteGroups(titled, query, p.seen, p.quickAddAvailable, image !== null),
        found.events,
        searchOnly,
      ),
    [titled, query, p.seen, p.quickAddAvailable, image, found.events, searchOnly],
  );
  const options = useMemo(() => flatOptions(groups), [groups]);
  const activeIndex = Math.min(active, Math.max(0, options.length - 1));

  // Closing drops the image and the drop zone; opening focuses the input.
  const { open } = p;
  useEffect(() => {
    if (open) {
      pointer.current = null;
      inputRef.current?.focus();
      return;
    }
    setImage(null);
    setDropZone(false);
  }, [open]);

  useEffect(() => {
    listRef.current
      ?.querySelector(`[data-index="${activeIndex}"]`)
      ?.scrollIntoView?.({ block: "nearest" });
  }, [activeIndex]);

  const latest = useRef({ p, capturing });
  useEffect(() => {
    latest.current = { p, capturing };
  });

  const attach = async (file: File | null) => {
    if (!file || !latest.current.p.quickAddAvailable) return;
    try {
      const encoded = await encodeImage(file);
      setImage(encoded);
      setActive(0);
    } catch {
      latest.current.p.showToast(t("capture.err.image"));
    }
  };

  // Escape, paste and file drags belong to the window while the panel is open.
  useEffect(() => {
    if (!open) return;
    let depth = 0;
    const hasFiles = (e: DragEvent) => Array.from(e.dataTransfer?.types ?? []).includes("Files");
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || isComposing(e)) return;
      e.preventDefault();
      if (!latest.current.capturing) latest.current.p.onClose();
    };
    const onPaste = (e: ClipboardEvent) => {
      const file = firstImageFile(Array.from(e.clipboardData?.items ?? []));
      if (!file || !latest.current.p.quickAddAvailable) return;
      e.preventDefault();
      void attach(file);
    };
    const onEnter = (e: DragEvent) => {
      if (!hasFiles(e) || !latest.current.p.quickAddAvailable) return;
      depth += 1;
      setDropZone(true);
    };
    const onOver = (e: DragEvent) => {
      if (hasFiles(e)) e.preventDefault();
    };
    const onLeave = (e: DragEvent) => {
      if (!hasFiles(e)) return;
      depth = Math.max(0, depth - 1);
      if (depth === 0) setDropZone(false);
    };
    const onDrop = (e: DragEvent) => {
      if (!hasFiles(e)) return;
      e.preventDefault();
      depth = 0;
      setDropZone(false);
      void attach(firstImageFile(Array.from(e.dataTransfer?.files ?? [])));
    };
    window.addEventListener("keydown", onKey);
    window.addEventListener("paste", onPaste);
    window.addEventListener("dragenter", onEnter);
    window.addEventListener("dragover", onOver);
    window.addEventListener("dragleave", onLeave);
    window.addEventListener("drop", onDrop);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("paste", onPaste);
      window.removeEventListener("dragenter", onEnter);
      window.removeEventListener("dragover", onOver);
      window.removeEventListener("dragleave", onLeave);
      window.removeEventListener("drop", onDrop);
    };
    // `attach` reads everything through refs.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  const setBusy = (busy: boolean) => {
    setCapturing(busy);
    p.onCapturingChange(busy);
  };

  const capture = async () => {
    const text = query.trim();
    if (!p.quickAddAvailable || capturing || (!image && text === "")) return;
    // The image goes alone: never both.
    const input: CaptureInput = image
      ? { image: { mediaType: image.mediaType, data: image.data } }
      : { text };
    setBusy(true);
    const outcome = await requestCapture(input, p.displayZone, p.locale);
    setBusy(false);
    const { p: now } = latest.current;
    if (outcome.ok) {
      setQuery("");
      setImage(null);
      now.onCaptured(outcome.reply);
    } else {
      now.showToast(t(outcome.errorKey));
    }
    now.onClose();
  };

  const runOption = (option: PaletteOption | undefined) => {
    if (!option || capturing) return;
    if (option.kind === "capture") {
      void capture();
      return;
    }
    setQuery("");
    setActive(0);
    if (option.kind === "event") p.eventSearch?.onOpen(option.event);
    else p.onRun(option.command);
  };

  if (!open) return null;

  const onKeyDown = (e: React.KeyboardEvent<HTMLInputElement>) => {
    if (isImeKey(e)) return;
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      setActive(stepActive(activeIndex, options.length, e.key === "ArrowDown" ? 1 : -1));
    } else if (e.key === "Enter") {
      e.preventDefault();
      runOption(options[activeIndex]);
    }
  };

  const activeOption = options[activeIndex];
  const placeholder = image
    ? t("anybox.ph.image")
    : searchOnly
      ? t("search.placeholder")
      : p.quickAddAvailable
        ? t("anybox.ph.capture")
        : t("anybox.ph.command");
  let index = 0;

  return (
    <div className="quickadd-backdrop" onMouseDown={() => !capturing && p.onClose()}>
      <div
        ref={dialogRef}
        className="quickadd-panel"
        role="dialog"
        aria-label={t("anybox.aria")}
        onMouseDown={(e) => e.stopPropagation()}
      >
        <div className="palette-input-row">
          {image && (
            <span className="palette-thumb">
              <img src={image.previewUrl} alt="" />
              <button
                type="button"
                aria-label={t("anybox.removeImage")}
                onClick={() => {
                  setImage(null);
                  inputRef.current?.focus();
                }}
              >
                ×
              </button>
            </span>
          )}
          <input
            ref={inputRef}
            className="palette-input"
            role="combobox"
            aria-expanded="true"
            aria-controls="palette-options"
            aria-activedescendant={options.length > 0 ? `palette-option-${activeIndex}` : undefined}
            value={query}
            placeholder={placeholder}
            disabled={capturing}
            readOnly={image !== null}
            onChange={(e) => {
              setQuery(e.target.value);
              setActive(0);
            }}
            onKeyDown={onKeyDown}
            onCompositionEnd={() => markCompositionEnd()}
          />
        </div>
        <div className="palette-options" id="palette-options" role="listbox" ref={listRef}>
          {options.length === 0 && !searching && !searchOnly && (
            <div className="palette-empty">{t("anybox.noMatch")}</div>
          )}
          {groups.map((g, gi) => (
            <div className="palette-group" key={g.heading ?? `capture-${gi}`}>
              {g.heading === "Events" && search ? (
                <EventsHeading search={search} t={t} />
              ) : (
                g.heading && <div className="palette-heading">{t(SECTION_HEADINGS[g.heading])}</div>
              )}
              {g.options.map((option) => {
                const i = index++;
                const isActive = i === activeIndex;
                return (
                  <div
                    key={optionKey(option)}
                    id={`palette-option-${i}`}
                    data-index={i}
                    role="option"
                    aria-selected={isActive}
                    className={`palette-option${isActive ? " active" : ""}${
                      option.kind === "capture" ? " capture" : ""
                    }${option.kind === "event" ? " event" : ""}`}
                    onMouseMove={(e) => {
                      const last = pointer.current;
                      pointer.current = { x: e.clientX, y: e.clientY };
                      if (last && (last.x !== e.clientX || last.y !== e.clientY)) setActive(i);
                    }}
                    onClick={() => runOption(option)}
                  >
                    {option.kind === "event" ? (
                      search && (
                        <EventResult event={option.event} search={search} locale={p.locale} t={t} />
                      )
                    ) : option.kind === "capture" ? (
                      <span className="palette-title">
                        {image ? t("anybox.captureImage") : t("anybox.captureText", query.trim())}
                      </span>
                    ) : (
                      <>
                        <span className="palette-title">
                          {option.title}
                          {option.unseenNew && (
                            <span className="palette-badge">{t("cmd.new")}</span>
                          )}
                          {option.unseenNew && option.command.newDetailKey && (
                            <span className="palette-detail">{t(option.command.newDetailKey)}</span>
                          )}
                        </span>
                        <Caps keys={keysOf(option.command)} />
                      </>
                    )}
                  </div>
                );
              })}
            </div>
          ))}
          {search && searching && found.events.length === 0 && (
            <div className="palette-group">
              <EventsHeading search={search} t={t} />
              <div className="palette-empty" role="status">
                {found.pending
                  ? t("search.searching")
                  : found.failed
                    ? t("search.failed")
                    : t("search.none")}
              </div>
            </div>
          )}
        </div>
        {p.quickAddAvailable && !searchOnly && (
          <div className="palette-footer">
            {capturing ? (
              <span>{t("anybox.parsing")}</span>
            ) : (
              <>
                <span>
                  <kbd>↵</kbd>{" "}
                  {activeOption?.kind === "capture" ? t("anybox.footDraft") : t("anybox.footRun")}
                </span>
                <span>
                  <kbd>esc</kbd> {t("anybox.footClose")}
                </span>
                <button
                  type="button"
                  className="palette-attach"
                  onClick={() => fileRef.current?.click()}
                >
                  <Caps keys={["⌘V"]} /> {t("anybox.footAttach")}
                </button>
                <input
                  ref={fileRef}
                  type="file"
                  accept="image/*"
                  hidden
                  onChange={(e) => {
                    void attach(e.target.files?.[0] ?? null);
                    e.target.value = "";
                  }}
                />
              </>
            )}
          </div>
        )}
        {dropZone && <div className="palette-dropzone">{t("anybox.drop")}</div>}
      </div>
    </div>
  );
}
