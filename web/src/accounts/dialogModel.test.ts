import { describe, expect, test, vi } from "vitest";
import { translatorFor } from "../lang";
import {
  durationLabel,
  initialTab,
  isDeveloperBase,
  showsKoreaHint,
  switchNudges,
  visibleTabs,
} from "./dialogModel";
import { DEFAULT_SETTINGS, type Settings } from "./settings";

const en = translatorFor("en");
const ja = translatorFor("ja");

test.each([
  [15, "15 min", "15分"],
  [45, "45 min", "45分"],
  [60, "1 hr", "1時間"],
  [90, "1 hr 30 min", "1時間30分"],
  [120, "2 hr", "2時間"],
])("a default duration of %i minutes reads %j", (minutes, english, japanese) => {
  expect(durationLabel(en, minutes)).toBe(english);
  expect(durationLabel(ja, minutes)).toBe(japanese);
});

test.each([
  // primary setting, device zone, hint
  ["Asia/Seoul", "Europe/London", true],
  [null, "Asia/Seoul", true],
  ["Asia/Tokyo", "Asia/Seoul", false],
  [null, "Asia/Tokyo", false],
])("primary %j on a device in %s: Korea hint %s", (primary, device, shown) => {
  expect(showsKoreaHint(primary, device)).toBe(shown);
});

describe("developer mode", () => {
  test.each([
    ["http://localhost:8787", true],
    ["http://localhost", true],
    ["http://127.0.0.1:8787", false],
    ["http://[::1]:8787", false],
    ["https://localhost:8787", false],
    ["https://cloud.ferrowin.app", false],
  ])("%s → developer tab %s", (base, shown) => {
    expect(isDeveloperBase(base)).toBe(shown);
    expect(visibleTabs(isDeveloperBase(base)).includes("developer")).toBe(shown);
  });

  test("tabs keep the rail order, and an unavailable tab opens the accounts tab", () => {
    expect(visibleTabs(false)).toEqual([
      "accounts",
      "connections",
      "timezones",
      "calendars",
      "premium",
      "shortcuts",
      "about",
    ]);
    expect(initialTab("connections", false)).toBe("connections");
    expect(initialTab("developer", false)).toBe("accounts");
    expect(initialTab("developer", true)).toBe("developer");
    expect(initialTab("bogus", true)).toBe("accounts");
  });
});

describe("switching nudges", () => {
  function setup(answer: Promise<string>) {
    const saved: Settings[] = [];
    const onDenied = vi.fn();
    const deps = {
      settings: { ...DEFAULT_SETTINGS },
      save: (s: Settings) => saved.push(s),
      requestPermission: vi.fn(() => answer),
      onDenied,
    };
    return { deps, saved, onDenied };
  }

  test("switching on saves at once, before the permission answer; a denial keeps it on", async () => {
    let answer!: (a: string) => void;
    const { deps, saved, onDenied } = setup(new Promise((r) => (answer = r)));
    switchNudges(deps, true);
    expect(saved.map((s) => s.nudgeEnabled)).toEqual([true]);
    expect(deps.requestPermission).toHaveBeenCalledTimes(1);
    answer("denied");
    await vi.waitFor(() => expect(onDenied).toHaveBeenCalledTimes(1));
    expect(saved.map((s) => s.nudgeEnabled)).toEqual([true]);
  });

  test.each(["granted", "default"])("an answer of %s says nothing", async (reply) => {
    const { deps, onDenied } = setup(Promise.resolve(reply));
    switchNudges(deps, true);
    await Promise.resolve();
    await Promise.resolve();
    expect(onDenied).not.toHaveBeenCalled();
  });

  test("switching off asks for nothing", () => {
    const { deps, saved } = setup(Promise.resolve("granted"));
    switchNudges({ ...deps, settings: { ...DEFAULT_SETTINGS, nudgeEnabled: true } }, false);
    expect(deps.requestPermission).not.toHaveBeenCalled();
    expect(saved.map((s) => s.nudgeEnabled)).toEqual([false]);
  });
});
