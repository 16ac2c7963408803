import { renderMarkup } from "../../lang";
import { describeAuthError } from "../session/authErrors";
import type { SessionState } from "../session/profile";
import { Banner } from "../shell/Banner";
import type { Translate } from "../shell/translate";

export interface BannersProps {
  session: SessionState;
  offline: boolean;
  onRetryNow(): void;
  onDismissAuthError(): void;
  onAcceptMove(): void;
  onDismissMove(): void;
  onDismissWelcome(): void;
  onDismissContacts(): void;
  onOpenAccounts(): void;
  t: Translate;
}

const bold = (s: React.ReactNode) => <b>{s}</b>;

/** Whether any banner shows in the main column. */
export function anyBanner(session: SessionState, offline: boolean): boolean {
  return (
    offline ||
    session.authError !== null ||
    session.moveOffer !== null ||
    session.welcome ||
    session.contacts
  );
}

/** The banners of the main column, in their fixed order. */
export function Banners(p: BannersProps) {
  const { t, session } = p;
  const firstEmail = session.profile?.accounts[0]?.email;
  const authError = session.authError === null ? null : describeAuthError(t, session.authError);
  return (
    <div className="banners">
      {p.offline && (
        <Banner
          severity="warn"
          t={t}
          action={
            <button type="button" onClick={p.onRetryNow}>
              {t("banner.tryNow")}
            </button>
          }
        >
          {t("banner.offline")}
        </Banner>
      )}
      {authError && (
        <Banner
          severity="error"
          assertive
          t={t}
          onDismiss={p.onDismissAuthError}
          action={
            authError.retry ? <a href="/auth/google/start">{t("action.tryAgain")}</a> : undefined
          }
        >
          {authError.message}
        </Banner>
      )}
      {session.moveOffer && (
        <Banner
          severity="info"
          t={t}
          onDismiss={p.onDismissMove}
          action={
            <button type="button" onClick={p.onAcceptMove}>
              {t("banner.move.cta")}
            </button>
          }
        >
          {renderMarkup(
            t("banner.move", session.moveOffer.email || t("banner.move.fallbackAccount")),
            {
              1: bold,
            },
          )}
        </Banner>
      )}
      {session.welcome && (
        <Banner
          severity="info"
          t={t}
          onDismiss={p.onDismissWelcome}
          action={
            <button type="button" onClick={p.onOpenAccounts}>
              {t("banner.openAccounts")}
            </button>
          }
        >
          {renderMarkup(t("banner.welcome", firstEmail ?? t("banner.welcome.fallbackAccount")), {
            1: bold,
          })}
        </Banner>
      )}
      {session.contacts && (
        <Banner
          severity="warn"
          t={t}
          onDismiss={p.onDismissContacts}
          action={
            <button type="button" onClick={p.onOpenAccounts}>
              {t("banner.openAccounts")}
            </button>
          }
        >
          {t("banner.people")}
        </Banner>
      )}
    </div>
  );
}
