// @vitest-environment jsdom
import { afterEach, expect, test, vi } from "vitest";
import { API_BASE } from "../config";
import { startExternalSignIn, startSignInLanguageHint } from "./externalSignIn";

let stop: (() => void) | undefined;
afterEach(() => {
  stop?.();
  document.body.innerHTML = "";
});

function link(href: string) {
  const a = document.createElement("a");
  a.href = href;
  const inner = document.createElement("span");
  a.appendChild(inner);
  document.body.appendChild(a);
  return inner;
}

const flush = () => new Promise((r) => setTimeout(r, 0));

test.each([
  [
    "/auth/google/start?tasks=1",
    "tok",
    "/auth/google/start?tasks=1&client=desktop&scheme=ferrowin&link=tok",
  ],
  ["/auth/ticktick/start", undefined, "/auth/ticktick/start?client=desktop&scheme=ferrowin"],
])("%s opens in the system browser", async (href, token, opened) => {
  const deps = { open: vi.fn(), onLinkStartFailed: vi.fn(), linkToken: vi.fn(async () => token) };
  stop = startExternalSignIn(deps);
  const click = new MouseEvent("click", { bubbles: true, cancelable: true });
  link(href).dispatchEvent(click);
  expect(click.defaultPrevented).toBe(true);
  await flush();
  expect(deps.open).toHaveBeenCalledWith(API_BASE + opened);
});

test("other links are left alone", () => {
  const deps = { open: vi.fn(), onLinkStartFailed: vi.fn(), linkToken: vi.fn(async () => "t") };
  stop = startExternalSignIn(deps);
  const click = new MouseEvent("click", { bubbles: true, cancelable: true });
  link("/auth/google/start/extra").dispatchEvent(click);
  expect(click.defaultPrevented).toBe(false);
  expect(deps.linkToken).not.toHaveBeenCalled();
});

test("a failed link-token request opens nothing and reports", async () => {
  const deps = {
    open: vi.fn(),
    onLinkStartFailed: vi.fn(),
    linkToken: vi.fn(async () => {
      throw new Error("503");
    }),
  };
  stop = startExternalSignIn(deps);
  link("/auth/google/start").dispatchEvent(
    new MouseEvent("click", { bubbles: true, cancelable: true }),
  );
  await flush();
  expect(deps.open).not.toHaveBeenCalled();
  expect(deps.onLinkStartFailed).toHaveBeenCalledOnce();
});

test.each([
  ["ja", "/auth/google/start", "/auth/google/start?hl=ja"],
  ["ja", "/auth/google/start?tasks=1&hl=en", "/auth/google/start?tasks=1&hl=ja"],
  ["en", "/auth/ticktick/start", "/auth/ticktick/start?hl=en"],
  ["ja", "/settings", "/settings"],
])("the page in %s follows %s as %s", (lang, href, followed) => {
  document.documentElement.lang = lang;
  stop = startSignInLanguageHint();
  const inner = link(href);
  inner.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));
  expect(inner.parentElement!.getAttribute("href")).toBe(followed);
});

test("the desktop shell opens the sign-in with the page's language", async () => {
  document.documentElement.lang = "ja";
  const deps = {
    open: vi.fn(),
    onLinkStartFailed: vi.fn(),
    linkToken: vi.fn(async () => undefined),
  };
  const stopShell = startExternalSignIn(deps);
  const stopHint = startSignInLanguageHint();
  stop = () => {
    stopShell();
    stopHint();
  };
  link("/auth/google/start").dispatchEvent(
    new MouseEvent("click", { bubbles: true, cancelable: true }),
  );
  await flush();
  expect(deps.open).toHaveBeenCalledWith(
    API_BASE + "/auth/google/start?hl=ja&client=desktop&scheme=ferrowin",
  );
});
