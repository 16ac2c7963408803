import { afterEach, describe, expect, test, vi } from "vitest";
import { json } from "../foundation/testReplies";
import {
  DEFAULT_SETTINGS,
  loadSettings,
  mergeSettings,
  saveSettings,
  type Settings,
} from "./settings";

function cell(initial: Settings = { ...DEFAULT_SETTINGS }) {
  let value = initial;
  return { get: () => value, set: (v: Settings) => (value = v) };
}

afterEach(() => vi.unstubAllGlobals());

describe("mergeSettings", () => {
  test("fields the answer lacks keep their values; unknown fields are dropped", () => {
    const merged = mergeSettings(DEFAULT_SETTINGS, {
      timeFormat: "24h",
      bogus: 1,
      nudgeMinutes: undefined,
    });
    expect(merged.timeFormat).toBe("24h");
    expect(merged.nudgeMinutes).toBe(5);
    expect("bogus" in merged).toBe(false);
  });
  test.each([
    ["defaultEventMinutes", null],
    ["defaultEventMinutes", "45"],
    ["defaultEventMinutes", 0],
    ["timeFormat", "25h"],
    ["timeFormat", null],
    ["premiumQuickadd", "false"],
    ["nudgeEnabled", 1],
    ["nudgeMinutes", 60],
    ["defaultTravelMode", "fly"],
    ["gutters", null],
    ["gutters", [{ label: "no zone" }]],
    ["savedPlaces", null],
    ["savedPlaces", []],
    ["primaryTz", 9],
  ])("%s = %j keeps the current value", (field, value) => {
    const current = { ...DEFAULT_SETTINGS, timeFormat: "24h" as const, defaultEventMinutes: 50 };
    expect(mergeSettings(current, { [field]: value })).toEqual(current);
  });
  test("values of the right kind replace the current ones, null zones included", () => {
    const answer = {
      primaryTz: null,
      primaryCity: null,
      gutters: [{ zone: "Asia/Tokyo", label: "TYO" }],
      defaultEventMinutes: 45,
      defaultTravelMode: "walk",
      defaultTravelBufferMinutes: 0,
      savedPlaces: { home: { address: "1 Main St" } },
      timeFormat: "24h",
      premiumTravel: false,
      premiumQuickadd: false,
      nudgeEnabled: true,
      nudgeMinutes: 0,
      premiumReview: false,
      aiReviewConsent: true,
    };
    const current = { ...DEFAULT_SETTINGS, primaryTz: "Europe/Paris", primaryCity: "Paris" };
    expect(mergeSettings(current, answer)).toEqual(answer);
  });
  test.each([null, "text", 3, [1, 2]])("a non-object answer changes nothing (%s)", (answer) => {
    expect(mergeSettings(DEFAULT_SETTINGS, answer)).toBe(DEFAULT_SETTINGS);
  });
  test("defaults", () => {
    expect(DEFAULT_SETTINGS).toMatchObject({
      defaultEventMinutes: 30,
      timeFormat: "12h",
      nudgeMinutes: 5,
    });
  });
});

test("a failed load leaves the current settings", async () => {
  vi.stubGlobal("fetch", vi.fn().mockRejectedValue(new TypeError("offline")));
  const c = cell();
  await loadSettings(c);
  expect(c.get()).toEqual(DEFAULT_SETTINGS);
});

test("a load with the same values keeps the record; a changed value replaces it", async () => {
  const c = cell();
  const before = c.get();
  vi.stubGlobal("fetch", async () => json({ ...DEFAULT_SETTINGS }));
  await loadSettings(c);
  expect(c.get()).toBe(before);
  vi.stubGlobal("fetch", async () => json({ timeFormat: "24h" }));
  await loadSettings(c);
  expect(c.get()).not.toBe(before);
  expect(c.get().timeFormat).toBe("24h");
});

describe("saveSettings", () => {
  test("takes the change at once and reports success", async () => {
    const fetchMock = vi.fn().mockResolvedValue(json({}));
    vi.stubGlobal("fetch", fetchMock);
    const c = cell();
    const failed = vi.fn();
    const next = { ...c.get(), timeFormat: "24h" as const };
    const pending = saveSettings(c, next, failed);
    expect(c.get().timeFormat).toBe("24h");
    expect(await pending).toBe(true);
    expect(failed).not.toHaveBeenCalled();
    const [path, init] = fetchMock.mock.calls[0];
    expect(path).toBe("/api/settings");
    expect(init.method).toBe("PUT");
    expect(new Headers(init.headers).get("content-type")).toBe("application/json");
    expect(JSON.parse(init.body)).toEqual(next);
  });

  test("a refusal reports, reloads and ends with what the service holds", async () => {
    const fetchMock = vi
      .fn()
      .mockResolvedValueOnce(json({ error: "nope" }, 500))
      .mockResolvedValueOnce(json({ timeFormat: "12h", nudgeMinutes: 9 }));
    vi.stubGlobal("fetch", fetchMock);
    const c = cell();
    const failed = vi.fn();
    expect(await saveSettings(c, { ...c.get(), timeFormat: "24h" }, failed)).toBe(false);
    expect(failed).toHaveBeenCalledOnce();
    expect(fetchMock.mock.calls[1][0]).toBe("/api/settings");
    expect(c.get()).toMatchObject({ timeFormat: "12h", nudgeMinutes: 9 });
  });

  test("a network failure counts as a refusal", async () => {
    vi.stubGlobal("fetch", vi.fn().mockRejectedValue(new TypeError("offline")));
    const failed = vi.fn();
    expect(await saveSettings(cell(), { ...DEFAULT_SETTINGS }, failed)).toBe(false);
    expect(failed).toHaveBeenCalledOnce();
  });
});
