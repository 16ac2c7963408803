import type { ReactNode } from "react";
import { renderMarkup } from "../../lang";
import { openExternal, shellBridge } from "../bridge";
import type { Translate } from "../shell/translate";
import { describeAuthError } from "./authErrors";
import { HeroWeek } from "../../calendar/month/HeroWeek";

const PRODUCT_SITE = "https://ferrowin.app";
const TERMS_URL = `${PRODUCT_SITE}/terms/`;
const PRIVACY_URL = `${PRODUCT_SITE}/privacy/`;

/** Marks an element as a handle by which the desktop window can be dragged. */
export function dragRegion(): Record<string, string> {
  return shellBridge() ? { "data-drag-region": "" } : {};
}

function Screen({ children, className = "" }: { children: ReactNode; className?: string }) {
  return (
    <main className={`session-screen ${className}`} {...dragRegion()}>
      <div className="session-column">{children}</div>
    </main>
  );
}

export function Splash() {
  return (
    <Screen className="splash">
      <h1 className="session-brand">Ferrowin</h1>
    </Screen>
  );
}

export function LinkedScreen({ t, email }: { t: Translate; email: string }) {
  return (
    <Screen className="linked">
      <h1 className="session-brand">Ferrowin</h1>
      <p className="session-title">{t("splash.linked.title")}</p>
      <p className="session-body">
        {renderMarkup(t("splash.linked.body", email) ?? "", { 1: (s: ReactNode) => <b>{s}</b> })}
      </p>
    </Screen>
  );
}

export function ServiceDownScreen({ t, onRetry }: { t: Translate; onRetry: () => void }) {
  return (
    <Screen className="service-down">
      <h1 className="session-brand">Ferrowin</h1>
      <p className="session-error" role="alert">
        {t("splash.apiDown")}
      </p>
      <button type="button" className="session-button" onClick={onRetry}>
        {t("action.tryAgain")}
      </button>
    </Screen>
  );
}

function ExternalLink({ href, children }: { href: string; children: ReactNode }) {
  return (
    <a
      href={href}
      target="_blank"
      rel="noreferrer"
      onClick={(e) => {
        if (!shellBridge()) return;
        e.preventDefault();
        void openExternal(href);
      }}
    >
      {children}
    </a>
  );
}

export function SignInScreen({ t, authError }: { t: Translate; authError: string | null }) {
  return (
    <Screen className="sign-in">
      <h1 className="session-brand">Ferrowin</h1>
      <p className="session-tagline">{t("splash.tagline")}</p>
      {authError !== null && (
        <p className="session-error" role="alert">
          {describeAuthError(t, authError).message}
        </p>
      )}
      <a className="session-button primary" href="/auth/google/start">
        {t("splash.signIn")}
      </a>
      <p className="session-hint">{t("splash.signInHint")}</p>
      <HeroWeek />
      <p className="session-legal">
        {renderMarkup(t("splash.legal") ?? "", {
          1: (s: ReactNode) => <ExternalLink href={TERMS_URL}>{s}</ExternalLink>,
          2: (s: ReactNode) => <ExternalLink href={PRIVACY_URL}>{s}</ExternalLink>,
        })}
      </p>
    </Screen>
  );
}
