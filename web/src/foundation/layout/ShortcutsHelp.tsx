import { useRef } from "react";
import { offeredShortcuts, type ShortcutFeature } from "../shell/shortcuts";
import type { Translate } from "../shell/translate";
import { useFocusTrap } from "../shell/useFocusTrap";

/** The list of the keyboard shortcuts the client serves, in table order. */
export function ShortcutsHelp({
  features,
  onClose,
  t,
}: {
  features: ReadonlySet<ShortcutFeature>;
  onClose(): void;
  t: Translate;
}) {
  const dialogRef = useRef<HTMLDivElement>(null);
  useFocusTrap(dialogRef);
  return (
    <div className="overlay" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div
        ref={dialogRef}
        className="modal shortcuts-help"
        role="dialog"
        aria-modal="true"
        aria-labelledby="shortcuts-title"
      >
        <header className="modal-header">
          <h2 id="shortcuts-title">{t("settings.shortcuts.title")}</h2>
          <button
            type="button"
            className="modal-close"
            aria-label={t("action.close")}
            onClick={onClose}
          >
            ×
          </button>
        </header>
        <ShortcutList features={features} t={t} />
      </div>
    </div>
  );
}

/** The offered shortcuts with their keys; the help overlay and the settings tab show the same list. */
export function ShortcutList({
  features,
  t,
}: {
  features: ReadonlySet<ShortcutFeature>;
  t: Translate;
}) {
  return (
    <ul className="shortcut-list">
      {offeredShortcuts(features).map((s) => (
        <li key={s.id}>
          <span className="shortcut-keys">
            {s.keys.map((k) => (
              <kbd key={k}>{k}</kbd>
            ))}
          </span>
          <span>{t(s.labelKey)}</span>
        </li>
      ))}
    </ul>
  );
}
