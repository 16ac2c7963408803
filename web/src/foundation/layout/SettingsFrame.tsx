import type { ClockFormat, Locale } from "../../calendar/time";
import { syncAgoText, syncModeKey } from "../sync/syncText";
import { useDismiss } from "../shell/useDismiss";
import type { Translate } from "../shell/translate";

export interface SyncStatus {
  push: boolean;
  /** The service runs on this machine, standing in for Google. */
  localService: boolean;
  degraded: boolean;
  lastSync: number | null;
}

/**
 * The settings dialog's frame at the chosen tab. The tabs' own content comes
 * with the settings feature; until then the frame shows the sync status and
 * offers signing out.
 */
export function SettingsFrame({
  tab,
  onClose,
  onSignOut,
  syncStatus,
  now,
  timeFormat,
  locale,
  t,
}: {
  tab: string;
  onClose(): void;
  onSignOut(): void;
  syncStatus: SyncStatus;
  now: string;
  timeFormat: ClockFormat;
  locale: Locale;
  t: Translate;
}) {
  useDismiss(onClose, ".settings-dialog");
  return (
    <div className="overlay">
      <div
        className="modal settings-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby="settings-title"
        data-tab={tab}
      >
        <header className="modal-header">
          <h2 id="settings-title">{t("settings.title")}</h2>
          <button
            type="button"
            className="modal-close"
            aria-label={t("action.close")}
            onClick={onClose}
          >
            ×
          </button>
        </header>
        <section className="settings-body">
          <p className="settings-sync">
            {t(syncModeKey(syncStatus.push, syncStatus.localService))}
            {syncStatus.lastSync !== null &&
              t(
                "settings.accounts.lastSynced",
                syncAgoText(t, syncStatus.lastSync, now, timeFormat, locale),
              )}
          </p>
          {syncStatus.degraded && (
            <p className="settings-sync">{t("settings.accounts.syncDegraded")}</p>
          )}
          <p>{t("settings.accounts.signOutDesc")}</p>
          <button type="button" onClick={onSignOut}>
            {t("settings.accounts.signOut")}
          </button>
        </section>
      </div>
    </div>
  );
}
