import { useEffect, useRef, useState } from "react";
import type { Translate } from "../foundation/shell/translate";
import {
  ALL_VISIBLE,
  exportCalendar,
  listSubscriptions,
  refreshSubscription,
  subscribe,
  type Subscription,
} from "./calendarFiles";
import { ImportDialog } from "./ImportDialog";
import type { ImportUndo } from "./importUndo";
import type { ToastMessage } from "../foundation/shell/toast";
import { Chooser, SettingsBlock } from "./SettingsBlock";

export interface FileCalendar {
  id: string;
  summary: string;
  accessRole: string;
}

export interface CalendarFilesTabProps {
  calendars: readonly FileCalendar[];
  displayZone: string;
  /** A file dropped on the window or opened with the app, waiting for its preview. */
  pendingFile: File | null;
  onPendingTaken(): void;
  /** Events or calendars changed: the shell reloads what it shows. */
  onChanged(): void;
  /** The window's offer to undo its last import. */
  importUndo: ImportUndo;
  showToast(message: string | ToastMessage): void;
  t: Translate;
}

const writable = (c: FileCalendar) => c.accessRole === "owner" || c.accessRole === "writer";

export function CalendarFilesTab(p: CalendarFilesTabProps) {
  const { t } = p;
  const targets = p.calendars.filter(writable);
  const [target, setTarget] = useState(targets[0]?.id ?? "");
  const [exportFrom, setExportFrom] = useState(ALL_VISIBLE);
  const [file, setFile] = useState<File | null>(null);
  const picker = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!p.pendingFile) return;
    setFile(p.pendingFile);
    p.onPendingTaken();
  }, [p.pendingFile, p]);

  const calendarName = (id: string) =>
    id === ALL_VISIBLE ? "Ferrowin" : (p.calendars.find((c) => c.id === id)?.summary ?? "");

  return (
    <div className="settings-section calendar-files">
      <SettingsBlock title={t("files.import.title")} caption={t("files.import.caption")}>
        {(titleId) =>
          targets.length === 0 ? (
            <div className="settings-caption">{t("files.noWritable")}</div>
          ) : (
            <div className="calendar-files-row">
              <Chooser
                value={target}
                labelledBy={titleId}
                label={t("files.import.target")}
                choices={targets.map((c) => ({ value: c.id, label: c.summary }))}
                onChange={(v) => setTarget(String(v))}
              />
              <button
                type="button"
                className="files-button"
                onClick={() => picker.current?.click()}
              >
                {t("files.import.choose")}
              </button>
              <input
                ref={picker}
                type="file"
                accept=".ics,text/calendar"
                hidden
                data-testid="import-file"
                onChange={(e) => {
                  const chosen = e.target.files?.[0];
                  e.target.value = "";
                  if (chosen) setFile(chosen);
                }}
              />
            </div>
          )
        }
      </SettingsBlock>
      <SettingsBlock title={t("files.export.title")} caption={t("files.export.caption")}>
        {(titleId) => (
          <div className="calendar-files-row">
            <Chooser
              value={exportFrom}
              labelledBy={titleId}
              choices={[
                { value: ALL_VISIBLE, label: t("files.export.all") },
                ...p.calendars.map((c) => ({ value: c.id, label: c.summary })),
              ]}
              onChange={(v) => setExportFrom(String(v))}
            />
            <button
              type="button"
              className="files-button"
              disabled={!exportFrom}
              onClick={() =>
                void exportCalendar(exportFrom, calendarName(exportFrom)).catch((e: Error) =>
                  p.showToast(t("err.export", e.message)),
                )
              }
            >
              {t("files.export.button")}
            </button>
          </div>
        )}
      </SettingsBlock>
      <Subscriptions
        displayZone={p.displayZone}
        onChanged={p.onChanged}
        showToast={p.showToast}
        t={t}
      />
      {file && target && (
        <ImportDialog
          file={file}
          calendarId={target}
          displayZone={p.displayZone}
          importUndo={p.importUndo}
          onChanged={p.onChanged}
          onClose={() => setFile(null)}
          showToast={p.showToast}
          t={t}
        />
      )}
    </div>
  );
}

function Subscriptions(p: {
  displayZone: string;
  onChanged(): void;
  showToast(text: string): void;
  t: Translate;
}) {
  const { t } = p;
  const [list, setList] = useState<Subscription[]>([]);
  const [url, setUrl] = useState("");
  const [busy, setBusy] = useState(false);
  const load = () => void listSubscriptions().then(setList, () => undefined);
  useEffect(load, []);

  const add = async () => {
    setBusy(true);
    try {
      await subscribe(url.trim(), p.displayZone);
      setUrl("");
      load();
      p.onChanged();
    } catch (e) {
      p.showToast(t("err.subscribe", (e as Error).message));
    } finally {
      setBusy(false);
    }
  };
  const refresh = async (id: string) => {
    try {
      const after = await refreshSubscription(id);
      setList((old) => old.map((s) => (s.calendarId === id ? after : s)));
      p.onChanged();
    } catch (e) {
      p.showToast(t("err.subscribe", (e as Error).message));
    }
  };

  return (
    <SettingsBlock title={t("files.subscribe.title")} caption={t("files.subscribe.caption")}>
      {(titleId) => (
        <>
          <form
            className="calendar-files-row"
            onSubmit={(e) => {
              e.preventDefault();
              if (url.trim()) void add();
            }}
          >
            <input
              type="url"
              className="files-input"
              aria-labelledby={titleId}
              placeholder="webcal://"
              value={url}
              onChange={(e) => setUrl(e.target.value)}
            />
            <button type="submit" className="files-button" disabled={busy || !url.trim()}>
              {t("files.subscribe.button")}
            </button>
          </form>
          <ul className="subscription-list">
            {list.map((s) => (
              <li key={s.calendarId} className="subscription">
                <div className="subscription-name">{s.name}</div>
                <div className="settings-caption subscription-url">{s.url}</div>
                <div className="settings-caption">
                  {s.lastRefreshAt
                    ? t(
                        "files.subscribe.lastRefresh",
                        s.lastRefreshAt.replace("T", " ").replace("Z", ""),
                      )
                    : t("files.subscribe.never")}
                </div>
                {s.error && (
                  <div className="subscription-error" role="status">
                    {t("files.subscribe.error", s.error)}
                  </div>
                )}
                <button
                  type="button"
                  className="files-button"
                  onClick={() => void refresh(s.calendarId)}
                >
                  {t("files.subscribe.refresh")}
                </button>
              </li>
            ))}
          </ul>
        </>
      )}
    </SettingsBlock>
  );
}
