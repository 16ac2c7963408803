import { describe, expect, test } from "vitest";
import { makeProfile } from "../session/testProfile";
import {
  defaultCalendar,
  reorderedGutters,
  resolveZones,
  writableCalendars,
  zoneGutters,
} from "./derive";

const cal = (id: string, accessRole: string, isPrimary = false) => ({
  id,
  summary: id,
  color: "#000",
  accessRole,
  isPrimary,
  hidden: false,
  informational: false,
});

const profile = makeProfile({
  userId: "u",
  accounts: [
    {
      id: "a1",
      email: "a@x",
      displayName: "",
      isPrimary: true,
      needsReauth: false,
      lastSyncedAt: null,
      calendars: [cal("r", "reader", true), cal("w1", "writer")],
    },
    {
      id: "a2",
      email: "b@x",
      displayName: "Work",
      isPrimary: false,
      needsReauth: false,
      lastSyncedAt: null,
      calendars: [cal("o", "owner", true)],
    },
  ],
});

test("writable calendars keep profile order; the default is the first primary among them", () => {
  const writable = writableCalendars(profile);
  expect(writable.map((c) => [c.id, c.accountLabel])).toEqual([
    ["w1", "a@x"],
    ["o", "Work"],
  ]);
  expect(defaultCalendar(writable)?.id).toBe("o");
  expect(defaultCalendar([])).toBeUndefined();
});

test.each([
  [null, null, "Europe/London", null],
  ["Asia/Tokyo", null, "Asia/Tokyo", null],
  [null, "Asia/Tokyo", "Asia/Tokyo", "Asia/Tokyo"],
  ["Asia/Tokyo", "Asia/Tokyo", "Asia/Tokyo", null],
])(
  "primary %s, stored override %s -> display %s, override %s",
  (primaryTz, stored, display, override) => {
    const z = resolveZones("Europe/London", { primaryTz }, stored ? { tz: stored } : null);
    expect(z.displayZone).toBe(display);
    expect(z.override?.tz ?? null).toBe(override);
  },
);

test("while an override is active the primary zone leads the gutters", () => {
  const settings = {
    gutters: [{ zone: "America/New_York" }, { zone: "Europe/London" }, { zone: "Asia/Tokyo" }],
    primaryCity: "London",
  };
  const plain = zoneGutters(settings, resolveZones("Europe/London", { primaryTz: null }, null));
  expect(plain.map((g) => g.zone)).toEqual(["America/New_York", "Asia/Tokyo"]);
  const over = zoneGutters(
    settings,
    resolveZones("Europe/London", { primaryTz: null }, { tz: "Asia/Tokyo" }),
  );
  expect(over.map((g) => [g.zone, g.temp ?? false, g.city ?? null])).toEqual([
    ["Europe/London", true, "London"],
    ["America/New_York", false, null],
  ]);
});

describe("reorderedGutters", () => {
  const g = (zone: string) => ({ zone, label: zone.slice(zone.indexOf("/") + 1) });
  test.each([
    [
      "swaps two shown zones",
      ["Asia/Tokyo", "Europe/Paris"],
      ["Europe/Paris", "Asia/Tokyo"],
      ["Europe/Paris", "Asia/Tokyo"],
    ],
    [
      "keeps a zone the grid hides in its place",
      ["Asia/Tokyo", "UTC", "Europe/Paris"],
      ["Europe/Paris", "Asia/Tokyo"],
      ["Europe/Paris", "UTC", "Asia/Tokyo"],
    ],
    [
      "ignores a zone the settings lack",
      ["Asia/Tokyo"],
      ["America/Lima", "Asia/Tokyo"],
      ["Asia/Tokyo"],
    ],
  ])("%s", (_, all, shown, expected) => {
    const result = reorderedGutters(all.map(g), shown.map(g));
    expect(result.map((x) => x.zone)).toEqual(expected);
    expect(result).toHaveLength(all.length);
  });
});
