import { expect, test } from "vitest";
import type { Translate } from "../shell/translate";
import { AUTH_ERRORS, describeAuthError } from "./authErrors";

const t = ((key: string, ...args: unknown[]) =>
  args.length ? `${key}(${args.join(",")})` : key) as unknown as Translate;

test.each([
  ["access_denied", "err.auth.access_denied", true],
  ["invalid_state", "err.auth.invalid_state", true],
  ["no_refresh_token", "err.auth.no_refresh_token", true],
  ["account_belongs_to_other_user", "err.auth.account_belongs_to_other_user", false],
  ["desktop_signin_failed", "err.auth.desktop_signin_failed", true],
  ["calendar_scope_missing", "err.auth.calendar_scope_missing", true],
  ["server_melted", "err.auth.generic(server_melted)", true],
  ["toString", "err.auth.generic(toString)", true],
  ["__proto__", "err.auth.generic(__proto__)", true],
])("%s", (code, message, retry) => {
  expect(describeAuthError(t, code)).toEqual({ message, retry });
});

test("the table lists exactly the known codes", () => {
  expect(Object.keys(AUTH_ERRORS)).toHaveLength(6);
});
