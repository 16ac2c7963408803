import type { ReactNode } from "react";
import type { Translate } from "./translate";

export type Severity = "info" | "warn" | "error";

const ICONS: Record<Severity, ReactNode> = {
  info: (
    <svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true">
      <circle cx="8" cy="8" r="6.5" fill="none" stroke="currentColor" strokeWidth="1.3" />
      <path d="M8 7v4M8 4.8v.2" stroke="currentColor" strokeWidth="1.5" strokeLinecap="round" />
    </svg>
  ),
  warn: (
    <svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true">
      <path
        d="M8 1.8 15 14H1z"
        fill="none"
        stroke="currentColor"
        strokeWidth="1.3"
        strokeLinejoin="round"
      />
      <path
        d="M8 6.2v3.6M8 11.6v.2"
        stroke="currentColor"
        strokeWidth="1.5"
        strokeLinecap="round"
      />
    </svg>
  ),
  error: (
    <svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true">
      <circle cx="8" cy="8" r="6.5" fill="none" stroke="currentColor" strokeWidth="1.3" />
      <path
        d="M8 4.5v4.2M8 10.9v.2"
        stroke="currentColor"
        strokeWidth="1.5"
        strokeLinecap="round"
      />
    </svg>
  ),
};

export interface BannerProps {
  severity: Severity;
  children: ReactNode;
  action?: ReactNode;
  onDismiss?: () => void;
  /** The auth error banner interrupts; the others wait their turn. */
  assertive?: boolean;
  t: Translate;
}

export function Banner({ severity, children, action, onDismiss, assertive, t }: BannerProps) {
  return (
    <div
      className={`banner banner-${severity}`}
      role={assertive ? "alert" : "status"}
      aria-live={assertive ? "assertive" : "polite"}
    >
      <span className="banner-icon">{ICONS[severity]}</span>
      <div className="banner-body">{children}</div>
      {action && <div className="banner-action">{action}</div>}
      {onDismiss && (
        <button
          type="button"
          className="banner-close"
          aria-label={t("action.dismiss")}
          onClick={onDismiss}
        >
          ×
        </button>
      )}
    </div>
  );
}
