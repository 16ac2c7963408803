import { useCallback, useEffect, useState, type ReactNode } from "react";
import { track } from "../../foundation/analytics";
import { readCaptureHintSeen, writePreference } from "../../foundation/preferences";
import type { ShowToast } from "../../foundation/shell/toast";
import type { Translator } from "../../lang";
import type { Locale, Zone } from "../time";
import { captureHint, formDraftFromCapture, type CaptureReply } from "./captureDraft";
import type { PaletteAction, PaletteCommand } from "./commands";
import type { PaletteEventSearch } from "../search";
import { Palette } from "./Palette";
import { markSeen, readCmdSeen } from "./seen";

// The host's global shortcut and its palette link bring the window forward with this.
const OPEN_PALETTE_EVENT = "app:open-palette";

/**
 * The palette's state held by the shell: open or not, a capture in progress,
 * whether the quick-add introduction was seen, and the commands already seen.
 */
export function usePaletteFeature() {
  const [open, setOpen] = useState(false);
  const [capturing, setCapturing] = useState(false);
  const [captureHintSeen, setCaptureHintSeen] = useState(readCaptureHintSeen);
  const [seen, setSeen] = useState(readCmdSeen);

  const markCommandSeen = useCallback(
    (id: string) => setSeen((s) => (s.has(id) ? s : markSeen(s, id))),
    [],
  );
  const markCaptureHintSeen = useCallback(() => {
    writePreference("capture-hint", "1");
    setCaptureHintSeen(true);
  }, []);
  const toggle = useCallback(() => {
    setOpen((o) => !o);
    markCaptureHintSeen();
  }, [markCaptureHintSeen]);

  useEffect(() => {
    const onOpen = () => setOpen(true);
    window.addEventListener(OPEN_PALETTE_EVENT, onOpen);
    return () => window.removeEventListener(OPEN_PALETTE_EVENT, onOpen);
  }, []);

  return {
    open,
    setOpen,
    capturing,
    setCapturing,
    captureHintSeen,
    setCaptureHintSeen,
    seen,
    setSeen,
    markCommandSeen,
    markCaptureHintSeen,
    toggle,
  };
}

export type PaletteFeature = ReturnType<typeof usePaletteFeature>;

/** The palette with its commands; running one closes it and marks it seen. */
export function paletteElement(o: {
  palette: PaletteFeature;
  commands: PaletteCommand[];
  quickAddAvailable: boolean;
  /** The calendar a capture drafts into, when there is one. */
  draftCalendarId: string | undefined;
  openDraft(draft: ReturnType<typeof formDraftFromCapture>, hint: string | null): void;
  run(action: PaletteAction): void;
  eventSearch?: PaletteEventSearch;
  locale: Locale;
  displayZone: Zone;
  showToast: ShowToast;
  t: Translator;
}): ReactNode {
  const { palette, t } = o;
  return (
    <Palette
      open={palette.open}
      t={t}
      locale={o.locale}
      displayZone={o.displayZone}
      commands={o.commands}
      seen={palette.seen}
      quickAddAvailable={o.quickAddAvailable}
      onClose={() => palette.setOpen(false)}
      onRun={(command) => {
        palette.setOpen(false);
        palette.setSeen((seen) => markSeen(seen, command.id));
        track("palette_command", { id: command.id });
        o.run(command.action);
      }}
      onCaptured={(reply: CaptureReply) => {
        if (!o.draftCalendarId) return;
        o.showToast(null);
        o.openDraft(formDraftFromCapture(reply.draft, o.draftCalendarId), captureHint(t, reply));
      }}
      onCapturingChange={palette.setCapturing}
      showToast={o.showToast}
      eventSearch={o.eventSearch}
    />
  );
}
