import type { MessageKey, Translate } from "../shell/translate";

export interface AuthError {
  message: string;
  retry: boolean;
}

/** Sign-in error codes the service sends, with their message and whether retrying can help. */
export const AUTH_ERRORS: Readonly<Record<string, { key: MessageKey; retry: boolean }>> = {
  access_denied: { key: "err.auth.access_denied", retry: true },
  invalid_state: { key: "err.auth.invalid_state", retry: true },
  no_refresh_token: { key: "err.auth.no_refresh_token", retry: true },
  account_belongs_to_other_user: { key: "err.auth.account_belongs_to_other_user", retry: false },
  desktop_signin_failed: { key: "err.auth.desktop_signin_failed", retry: true },
  calendar_scope_missing: { key: "err.auth.calendar_scope_missing", retry: true },
};

export function describeAuthError(t: Translate, code: string): AuthError {
  const known = Object.hasOwn(AUTH_ERRORS, code) ? AUTH_ERRORS[code] : undefined;
  if (known) return { message: t(known.key) ?? "", retry: known.retry };
  return { message: t("err.auth.generic", code) ?? "", retry: true };
}
