// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { resolveApiBase } from "./config";
import { apiSocketUrl, makeApiFetch, requestLinkToken } from "./transport";

const BASE = "https://api.example.com";

beforeEach(() => localStorage.clear());
afterEach(() => vi.unstubAllGlobals());

function wrapped(status = 200) {
  const native = vi.fn(async () => new Response("{}", { status }));
  const notify = vi.fn();
  return { native, notify, fetch: makeApiFetch(native as unknown as typeof fetch, BASE, notify) };
}

describe("request wrapper", () => {
  test.each(["/api/me", "/apixyz", "/auth/logout", "/api/events?start=2026-03-02&days=7"])(
    "%s goes to the base with the bearer token",
    async (path) => {
      localStorage.setItem("desktop-token", "tok");
      const w = wrapped();
      await w.fetch(path, {
        method: "POST",
        headers: { Authorization: "Bearer other", "x-a": "1" },
      });
      const [url, init] = w.native.mock.calls[0] as unknown as [string, RequestInit];
      expect(url).toBe(BASE + path);
      const headers = new Headers(init.headers);
      expect(headers.get("authorization")).toBe("Bearer tok");
      expect(headers.get("x-a")).toBe("1");
      expect(headers.has("content-type")).toBe(false);
      expect(init.method).toBe("POST");
    },
  );

  test("without a stored token no authorization header is sent", async () => {
    const w = wrapped();
    await w.fetch("/api/me");
    const [, init] = w.native.mock.calls[0] as unknown as [string, RequestInit];
    expect(new Headers(init.headers).has("authorization")).toBe(false);
  });

  test.each([
    ["https://elsewhere.example/api/me"],
    ["/assets/x.js"],
    [new Request("https://api.example.com/api/me")],
  ])("%s passes through untouched", async (input) => {
    localStorage.setItem("desktop-token", "tok");
    const w = wrapped();
    await w.fetch(input as RequestInfo);
    expect(w.native).toHaveBeenCalledWith(input, undefined);
  });

  test.each([
    [401, 1],
    [400, 0],
    [403, 0],
    [404, 0],
    [500, 0],
    [503, 0],
  ])("a %i reply is handed to the caller; only 401 ends the session", async (status, ends) => {
    const w = wrapped(status);
    const reply = await w.fetch("/api/events");
    expect(reply.status).toBe(status);
    expect(w.notify).toHaveBeenCalledTimes(ends);
  });
});

describe("socket address", () => {
  test("wss for an https base, with the token", () => {
    localStorage.setItem("desktop-token", "a b");
    expect(apiSocketUrl("/api/ws", BASE)).toBe("wss://api.example.com/api/ws?token=a+b");
  });
  test("ws for a plain base and no token parameter when signed out", () => {
    expect(apiSocketUrl("/api/ws", "http://127.0.0.1:8787")).toBe("ws://127.0.0.1:8787/api/ws");
  });
});

describe("API base", () => {
  test.each([
    ["https://api.example.com/", undefined, "https://api.example.com"],
    [undefined, { protocol: "http:", origin: "http://127.0.0.1:4000" }, "http://127.0.0.1:4000"],
    ["", { protocol: "ferrowin:", origin: "null" }, "http://127.0.0.1:8787"],
    [undefined, undefined, "http://127.0.0.1:8787"],
  ])("configured %s, page %o -> %s", (configured, page, base) => {
    expect(resolveApiBase(configured, page)).toBe(base);
  });

  const shellPage = { protocol: "ferrowin-app:", origin: "null" };
  test.each([
    ["http://127.0.0.1:18787/", "https://pinned.example.com", "http://127.0.0.1:18787"],
    ["http://localhost:9000", undefined, "http://localhost:9000"],
    ["https://cloud.example.com/base/", undefined, "https://cloud.example.com/base"],
    [null, "https://pinned.example.com", "https://pinned.example.com"],
    ["", undefined, "http://127.0.0.1:8787"],
    // Never the session token over plain http to another machine.
    ["http://192.168.1.20:8787", undefined, "http://127.0.0.1:8787"],
    ["http://127.0.0.1.evil.example:80", undefined, "http://127.0.0.1:8787"],
    ["https://user:pw@cloud.example.com", undefined, "http://127.0.0.1:8787"],
    ["not an address", "https://pinned.example.com", "https://pinned.example.com"],
  ])("launched with %s over build %s -> %s", (launched, configured, base) => {
    expect(resolveApiBase(configured, shellPage, launched)).toBe(base);
  });
});

describe("requestLinkToken", () => {
  test.each([
    [200, { token: "lt" }, "lt"],
    [401, {}, undefined],
  ])("status %i", async (status, body, expected) => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => new Response(JSON.stringify(body), { status })),
    );
    expect(await requestLinkToken()).toBe(expected);
  });
  test("other statuses fail with the status as message", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => new Response("{}", { status: 503 })),
    );
    await expect(requestLinkToken()).rejects.toThrow("503");
  });
});
