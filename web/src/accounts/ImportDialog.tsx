import { useEffect, useState } from "react";
import type { ToastMessage } from "../foundation/shell/toast";
import type { Translate } from "../foundation/shell/translate";
import { sendImport, type ImportSummary } from "./calendarFiles";
import { runImportUndo, type ImportUndo } from "./importUndo";

type Stage =
  | { kind: "reading" }
  | { kind: "preview"; summary: ImportSummary }
  | { kind: "writing" }
  | { kind: "done"; summary: ImportSummary }
  | { kind: "undoing" };

/**
 * The preview of an import (nothing is written yet), then the result with
 * "Undo import". The window keeps offering the undo after the dialog closes
 * (a toast, the palette) until its next change.
 */
export function ImportDialog(p: {
  file: File;
  calendarId: string;
  displayZone: string;
  importUndo: ImportUndo;
  onChanged(): void;
  onClose(): void;
  showToast(message: string | ToastMessage): void;
  t: Translate;
}) {
  const { t } = p;
  const [stage, setStage] = useState<Stage>({ kind: "reading" });

  useEffect(() => {
    let live = true;
    sendImport(p.calendarId, p.file, p.displayZone, true).then(
      (summary) => live && setStage({ kind: "preview", summary }),
      (e: Error) => {
        if (!live) return;
        p.showToast(t("err.import", e.message));
        p.onClose();
      },
    );
    return () => {
      live = false;
    };
    // One preview per file and target.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [p.file, p.calendarId]);

  const write = async () => {
    setStage({ kind: "writing" });
    try {
      const summary = await sendImport(p.calendarId, p.file, p.displayZone, false);
      setStage({ kind: "done", summary });
      if (summary.importId) {
        p.importUndo.offerUndo({ importId: summary.importId });
        p.showToast({
          text: t("files.done.count", summary.imported, summary.updated),
          undo: () => void runImportUndo(p.importUndo, p),
        });
      }
      p.onChanged();
    } catch (e) {
      p.showToast(t("err.import", (e as Error).message));
      p.onClose();
    }
  };
  const undo = async () => {
    setStage({ kind: "undoing" });
    await runImportUndo(p.importUndo, p);
    p.onClose();
  };

  const summary = stage.kind === "preview" || stage.kind === "done" ? stage.summary : null;
  return (
    <div className="import-dialog-overlay">
      <div
        className="import-dialog"
        role="dialog"
        aria-modal="true"
        aria-label={t(stage.kind === "done" ? "files.done.title" : "files.preview.title")}
      >
        <h3>{t(stage.kind === "done" ? "files.done.title" : "files.preview.title")}</h3>
        {!summary && <progress className="import-progress" aria-label={t("files.preview.title")} />}
        {summary && (
          <div className="import-summary">
            <p className="import-count">
              {stage.kind === "done"
                ? t("files.done.count", summary.imported, summary.updated)
                : t("files.preview.count", summary.imported, summary.updated)}
            </p>
            {summary.first && summary.last && (
              <p>{t("files.preview.span", summary.first, summary.last)}</p>
            )}
            <p>{t("files.preview.target", summary.calendarName)}</p>
            {summary.skipped.length > 0 && (
              <div className="import-skipped">
                <p>{t("files.preview.skipped", summary.skipped.length)}</p>
                <ul>
                  {summary.skipped.slice(0, 50).map((s, i) => (
                    <li key={i}>
                      <code>{s.uid || "—"}</code> {s.reason}
                    </li>
                  ))}
                </ul>
              </div>
            )}
          </div>
        )}
        <div className="import-actions">
          {stage.kind === "preview" && (
            <>
              <button type="button" className="files-button" onClick={p.onClose}>
                {t("action.cancel")}
              </button>
              <button
                type="button"
                className="files-button primary"
                disabled={stage.summary.imported + stage.summary.updated === 0}
                onClick={() => void write()}
              >
                {t("files.preview.import")}
              </button>
            </>
          )}
          {stage.kind === "done" && stage.summary.importId && (
            <>
              <button type="button" className="files-button" onClick={() => void undo()}>
                {t("files.undo")}
              </button>
              <button type="button" className="files-button primary" onClick={p.onClose}>
                {t("action.close")}
              </button>
            </>
          )}
        </div>
      </div>
    </div>
  );
}
