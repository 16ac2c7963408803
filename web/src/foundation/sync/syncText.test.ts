import { describe, expect, test } from "vitest";
import type { Translate } from "../shell/translate";
import { isLoopbackService, syncAgoText, syncedText, syncModeKey } from "./syncText";

const t = ((key: string, ...args: unknown[]) =>
  args.length ? `${key}:${args.join(",")}` : key) as unknown as Translate;
const NOW = Date.parse("2026-03-02T12:00:00Z");
const ago = (min: number) => NOW - min * 60_000;

describe("syncAgoText", () => {
  test.each([
    [0, "sync.justNow"],
    [0.49, "sync.justNow"],
    [0.5, "sync.minAgo:1"],
    [1, "sync.minAgo:1"],
    [59.4, "sync.minAgo:59"],
  ])("%f minutes ago -> %s", (min, text) => {
    expect(syncAgoText(t, ago(min), NOW, "24h", "en")).toBe(text);
  });

  test("59.6 minutes rounds to 60 and shows the clock time", () => {
    const text = syncAgoText(t, ago(59.6), NOW, "24h", "en");
    expect(text).toMatch(/^sync\.atTime:\d{2}:\d{2}$/);
  });

  test("the clock follows the clock format", () => {
    expect(syncAgoText(t, ago(120), NOW, "12h", "en")).toMatch(
      /^sync\.atTime:\d{1,2}:\d{2}\s?[AP]M$/,
    );
  });

  test("accepts instants as text", () => {
    expect(syncAgoText(t, "2026-03-02T11:58:00Z", NOW, "24h", "en")).toBe("sync.minAgo:2");
  });
});

describe("syncedText", () => {
  test.each([
    [null, "synced.never"],
    [0.4, "synced.justNow"],
    [1, "synced.minutes:1"],
    [59.4, "synced.minutes:59"],
    [59.6, "synced.hours:1"],
    [89, "synced.hours:1"],
    [91, "synced.hours:2"],
    [23 * 60 + 29, "synced.hours:23"],
    [23 * 60 + 31, "synced.days:1"],
    [36 * 60, "synced.days:2"],
  ])("%s minutes ago -> %s", (min, text) => {
    expect(syncedText(t, min === null ? null : ago(min), NOW)).toBe(text);
  });
});

describe("sync mode line", () => {
  test.each([
    ["http://127.0.0.1:8787", true],
    ["http://127.8.0.2:18787", true],
    ["http://localhost:5100", true],
    ["http://[::1]:8787", true],
    ["https://api.ferrowin.example", false],
    ["http://127.0.0.1.example.com", false],
    ["not a url", false],
  ])("%s is loopback: %s", (base, loopback) => {
    expect(isLoopbackService(base)).toBe(loopback);
  });

  test.each([
    [true, false, "settings.accounts.syncPush"],
    [true, true, "settings.accounts.syncLocal"],
    [false, false, "settings.accounts.syncPoll"],
    [false, true, "settings.accounts.syncPoll"],
  ] as const)("push %s, loopback %s: %s", (push, loopback, key) => {
    expect(syncModeKey(push, loopback)).toBe(key);
  });
});
