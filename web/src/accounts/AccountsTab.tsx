import { useEffect, useRef, useState } from "react";
import type { Account, Profile } from "../foundation/session/profile";
import { isComposing } from "../foundation/shell/ime";
import type { Translate } from "../foundation/shell/translate";
import { syncAgoText, syncedText, syncModeKey } from "../foundation/sync/syncText";
import type { ClockFormat, Locale } from "../calendar/time";
import { renderMarkup } from "../lang";
import { ACCOUNT_NAME_MAX, renameTarget } from "./accountOps";
import { AppPasswordsPanel } from "./AppPasswordsPanel";
import { ConnectLinkPanel } from "./ConnectLinkPanel";

export interface SyncStatus {
  push: boolean;
  /** The service runs on this machine, standing in for Google. */
  localService: boolean;
  degraded: boolean;
  /** When live sync last signalled, or null when it never did. */
  lastSync: number | null;
}

export interface AccountActions {
  onRename(accountId: string, name: string): void;
  onMakePrimary(accountId: string): void;
  onDisconnect(accountId: string): void;
  onSignOut(): void;
}

/**
 * The name field commits when it is left, and also when the dialog closes
 * under it (Escape, an outside press), so a typed name is never dropped.
 */
function NameField({
  account,
  onRename,
  t,
}: {
  account: Account;
  onRename(name: string): void;
  t: Translate;
}) {
  const [text, setText] = useState(account.displayName);
  const latest = useRef({ text, current: account.displayName, onRename, dirty: false });
  latest.current = { ...latest.current, text, current: account.displayName, onRename };

  useEffect(
    () => () => {
      const { text: typed, current, onRename: rename, dirty } = latest.current;
      const name = dirty ? renameTarget(current, typed) : null;
      if (name !== null) rename(name);
    },
    [],
  );

  const commit = () => {
    latest.current.dirty = false;
    const name = renameTarget(account.displayName, text);
    if (name === null) setText(account.displayName);
    else {
      setText(name);
      onRename(name);
    }
  };

  return (
    <input
      className="account-name-input"
      value={text}
      maxLength={ACCOUNT_NAME_MAX}
      placeholder={t("settings.accounts.namePlaceholder")}
      aria-label={t("settings.accounts.nameAria", account.email)}
      onChange={(e) => {
        latest.current.dirty = true;
        setText(e.target.value);
      }}
      onBlur={commit}
      onKeyDown={(e) => {
        if (e.key === "Enter" && !isComposing(e)) e.currentTarget.blur();
      }}
    />
  );
}

function AccountRow({
  account,
  nowMs,
  actions,
  t,
}: {
  account: Account;
  nowMs: number;
  actions: AccountActions;
  t: Translate;
}) {
  const [confirming, setConfirming] = useState(false);
  return (
    <li className="account-row" data-account-id={account.id}>
      <div className="account-main">
        <NameField
          account={account}
          onRename={(name) => actions.onRename(account.id, name)}
          t={t}
        />
        {account.isPrimary && (
          <span className="badge primary-badge">{t("settings.accounts.primary")}</span>
        )}
      </div>
      <div className="account-email">{account.email}</div>
      {account.needsReauth ? (
        <a className="reauth" href="/auth/google/start">
          {t("settings.accounts.reauth")}
        </a>
      ) : (
        <div className="account-sync">{syncedText(t, account.lastSyncedAt, nowMs)}</div>
      )}
      {confirming ? (
        <div className="account-actions confirm" role="group">
          <span>{t("settings.accounts.disconnectConfirm", account.email)}</span>
          <button
            type="button"
            className="danger"
            autoFocus
            onClick={() => {
              setConfirming(false);
              actions.onDisconnect(account.id);
            }}
          >
            {t("settings.accounts.disconnect")}
          </button>
          <button type="button" onClick={() => setConfirming(false)}>
            {t("action.cancel")}
          </button>
        </div>
      ) : (
        <div className="account-actions">
          {!account.isPrimary && (
            <button type="button" onClick={() => actions.onMakePrimary(account.id)}>
              {t("settings.accounts.makePrimary")}
            </button>
          )}
          <button type="button" className="danger" onClick={() => setConfirming(true)}>
            {t("settings.accounts.disconnect")}
          </button>
        </div>
      )}
    </li>
  );
}

export interface AccountsTabProps extends AccountActions {
  profile: Profile;
  syncStatus: SyncStatus;
  /** The current instant (ISO text) of the shell's minute clock. */
  now: string;
  timeFormat: ClockFormat;
  locale: Locale;
  /** Produces a sign-in link for another browser profile; absent inside the desktop host. */
  produceConnectLink?: () => Promise<string>;
  t: Translate;
}

export function AccountsTab(p: AccountsTabProps) {
  const { profile, syncStatus, t } = p;
  const nowMs = Date.parse(p.now);
  const primary = profile.accounts.find((a) => a.isPrimary);
  const anchor = primary?.email ?? t("settings.accounts.anchorFallback");
  const syncLine = syncStatus.degraded
    ? t("settings.accounts.syncDegraded")
    : t(syncModeKey(syncStatus.push, syncStatus.localService));
  return (
    <section className="accounts-settings">
      <h3 className="settings-title">{t("settings.tab.accounts")}</h3>
      <p className="account-card">
        {renderMarkup(t("settings.accounts.anchored", anchor), {
          1: (inner) => <strong>{inner}</strong>,
        })}
      </p>
      <ul className="account-list">
        {profile.accounts.map((a) => (
          <AccountRow key={a.id} account={a} nowMs={nowMs} actions={p} t={t} />
        ))}
      </ul>
      <a className="connect-another" href="/auth/google/start">
        {t("settings.accounts.connectAnother")}
      </a>
      {p.produceConnectLink && <ConnectLinkPanel produce={p.produceConnectLink} t={t} />}
      <p className="sync-status">
        {syncLine}
        {syncStatus.lastSync !== null &&
          t(
            "settings.accounts.lastSynced",
            syncAgoText(t, syncStatus.lastSync, p.now, p.timeFormat, p.locale),
          )}
      </p>
      <AppPasswordsPanel
        userName={primary?.email ?? null}
        now={p.now}
        timeFormat={p.timeFormat}
        locale={p.locale}
        t={t}
      />
      <div className="session-row">
        <div>
          <div className="session-title">{t("settings.accounts.thisDevice")}</div>
          <div className="settings-caption">{t("settings.accounts.signOutDesc")}</div>
        </div>
        <button type="button" onClick={p.onSignOut}>
          {t("settings.accounts.signOut")}
        </button>
      </div>
    </section>
  );
}
