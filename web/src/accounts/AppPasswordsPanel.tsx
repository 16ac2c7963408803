import { useCallback, useEffect, useState } from "react";
import { API_BASE } from "../foundation/config";
import { isComposing } from "../foundation/shell/ime";
import type { Translate } from "../foundation/shell/translate";
import { syncAgoText } from "../foundation/sync/syncText";
import { jsonInit } from "../foundation/transport";
import type { ClockFormat, Locale } from "../calendar/time";

export const APP_PASSWORD_NAME_MAX = 60;

export interface AppPassword {
  id: string;
  name: string;
  createdAt: number;
  lastUsedAt: number | null;
}

interface Listing {
  appPasswords: AppPassword[];
  tlsFingerprint: string | null;
}

/** The address other calendar apps are given: the service's DAV root. */
export function davAddress(base: string = API_BASE): string {
  return `${base}/dav/`;
}

/**
 * Settings → Accounts, "Passwords for other apps": what a phone or another
 * calendar program signs in to the CalDAV address with: the user name (the
 * primary account's e-mail; the service takes any connected account's) and a
 * password made here. A new password is shown once, right after it is made;
 * the list shows only names and last use.
 */
export function AppPasswordsPanel({
  userName,
  now,
  timeFormat,
  locale,
  t,
}: {
  userName: string | null;
  now: string;
  timeFormat: ClockFormat;
  locale: Locale;
  t: Translate;
}) {
  const [listing, setListing] = useState<Listing | null>(null);
  const [name, setName] = useState("");
  const [made, setMade] = useState<{ name: string; password: string } | null>(null);
  const [confirming, setConfirming] = useState<string | null>(null);
  const [failed, setFailed] = useState(false);
  const [busy, setBusy] = useState(false);

  const load = useCallback(async () => {
    try {
      const reply = await fetch("/api/app-passwords");
      if (reply.ok) setListing((await reply.json()) as Listing);
    } catch {
      // Offline: the list stays as it was.
    }
  }, []);
  useEffect(() => {
    void load();
  }, [load]);

  const create = async () => {
    const trimmed = name.trim();
    if (!trimmed || busy) return;
    setBusy(true);
    setFailed(false);
    try {
      const reply = await fetch("/api/app-passwords", jsonInit("POST", { name: trimmed }));
      if (!reply.ok) throw new Error(String(reply.status));
      const body = (await reply.json()) as { name: string; password: string };
      setMade({ name: body.name, password: body.password });
      setName("");
      await load();
    } catch {
      setFailed(true);
    } finally {
      setBusy(false);
    }
  };

  const revoke = async (id: string) => {
    setConfirming(null);
    setFailed(false);
    try {
      const reply = await fetch(`/api/app-passwords/${id}`, { method: "DELETE" });
      if (!reply.ok && reply.status !== 404) throw new Error(String(reply.status));
    } catch {
      setFailed(true);
    }
    await load();
  };

  const copy = async (text: string) => {
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      // The text stays selectable in its field.
    }
  };

  const nowMs = Date.parse(now);
  return (
    <div className="app-passwords">
      <h4 className="settings-block-title">{t("settings.appPasswords.title")}</h4>
      <p className="settings-caption">{t("settings.appPasswords.caption")}</p>
      <dl className="app-passwords-facts">
        <dt>{t("settings.appPasswords.address")}</dt>
        <dd>
          <code>{davAddress()}</code>
        </dd>
        {userName && (
          <>
            <dt>{t("settings.appPasswords.userName")}</dt>
            <dd>
              <code className="app-passwords-user">{userName}</code>
            </dd>
          </>
        )}
        {listing?.tlsFingerprint && (
          <>
            <dt>{t("settings.appPasswords.fingerprint")}</dt>
            <dd>
              <code className="app-passwords-fingerprint">{listing.tlsFingerprint}</code>
            </dd>
          </>
        )}
      </dl>
      {made && (
        <div className="app-password-made" role="status">
          <p>{t("settings.appPasswords.shownOnce", made.name)}</p>
          <div className="connect-link-row">
            <input
              readOnly
              value={made.password}
              aria-label={t("settings.appPasswords.passwordAria", made.name)}
              onFocus={(e) => e.currentTarget.select()}
            />
            <button type="button" onClick={() => void copy(made.password)}>
              {t("settings.appPasswords.copy")}
            </button>
            <button type="button" onClick={() => setMade(null)}>
              {t("settings.appPasswords.done")}
            </button>
          </div>
        </div>
      )}
      <form
        className="app-password-new"
        onSubmit={(e) => {
          e.preventDefault();
          void create();
        }}
      >
        <input
          value={name}
          maxLength={APP_PASSWORD_NAME_MAX}
          placeholder={t("settings.appPasswords.namePlaceholder")}
          aria-label={t("settings.appPasswords.nameLabel")}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && isComposing(e)) e.preventDefault();
          }}
        />
        <button type="submit" disabled={busy || !name.trim()}>
          {t("settings.appPasswords.create")}
        </button>
      </form>
      {listing && listing.appPasswords.length === 0 && (
        <p className="settings-caption">{t("settings.appPasswords.none")}</p>
      )}
      {listing && listing.appPasswords.length > 0 && (
        <ul className="app-password-list">
          {listing.appPasswords.map((p) => (
            <li key={p.id} className="app-password-row" data-app-password-id={p.id}>
              <div className="app-password-name">{p.name}</div>
              <div className="settings-caption">
                {p.lastUsedAt === null
                  ? t("settings.appPasswords.neverUsed")
                  : t(
                      "settings.appPasswords.lastUsed",
                      syncAgoText(t, p.lastUsedAt, nowMs, timeFormat, locale),
                    )}
              </div>
              {confirming === p.id ? (
                <div className="account-actions confirm" role="group">
                  <span>{t("settings.appPasswords.revokeConfirm", p.name)}</span>
                  <button
                    type="button"
                    className="danger"
                    autoFocus
                    onClick={() => void revoke(p.id)}
                  >
                    {t("settings.appPasswords.revoke")}
                  </button>
                  <button type="button" onClick={() => setConfirming(null)}>
                    {t("action.cancel")}
                  </button>
                </div>
              ) : (
                <div className="account-actions">
                  <button type="button" className="danger" onClick={() => setConfirming(p.id)}>
                    {t("settings.appPasswords.revoke")}
                  </button>
                </div>
              )}
            </li>
          ))}
        </ul>
      )}
      {failed && (
        <p className="settings-error" role="alert">
          {t("settings.appPasswords.error")}
        </p>
      )}
    </div>
  );
}
