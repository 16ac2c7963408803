import { describe, expect, it } from "vitest";
import * as time from "./index";

const OK_INSTANT = "2026-02-09T10:00:00Z";

// Each call gets exactly one malformed value; the error must be a RangeError naming it.
const cases: [string, () => unknown, string][] = [
  ["addDays on Feb 30", () => time.addDays("2026-02-30", 1), "2026-02-30"],
  [
    "addDays with a wall clock",
    () => time.addDays("2026-02-09T10:00:00", 1),
    "2026-02-09T10:00:00",
  ],
  ["addDays with a fractional count", () => time.addDays("2026-02-09", 1.5), "1.5"],
  ["addDays past year 9999", () => time.addDays("9999-12-31", 1), "10000"],
  [
    "zonedFromWall past year 9999",
    () => time.zonedFromWall("9999-12-31T23:00:00", "America/New_York"),
    "+010000",
  ],
  ["addMonths on month 13", () => time.addMonths("2026-13-01", 1), "2026-13-01"],
  ["weekStartOf a compact date", () => time.weekStartOf("20260209"), "20260209"],
  [
    "monthGridDates of nothing",
    () => time.monthGridDates(undefined as unknown as string),
    "undefined",
  ],
  ["isoWeekNumber of a blank", () => time.isoWeekNumber(""), '""'],
  ["viewRange of a bad anchor", () => time.viewRange("week", "2026-2-9"), "2026-2-9"],
  [
    "viewRange of an unknown view",
    () => time.viewRange("fortnight" as time.ViewKind, "2026-02-09"),
    "fortnight",
  ],
  ["stepAnchor by half a step", () => time.stepAnchor("day", "2026-02-09", 0.5), "0.5"],
  [
    "inViewRange of a bad date",
    () => time.inViewRange("week", "2026-02-09", "2026-02-31"),
    "2026-02-31",
  ],
  [
    "zonedFromWall in the gap of a bad hour",
    () => time.zonedFromWall("2026-03-08T24:30:00", "UTC"),
    "2026-03-08T24:30:00",
  ],
  [
    "zonedFromWall with an offset",
    () => time.zonedFromWall("2026-03-08T10:00:00Z", "UTC"),
    "2026-03-08T10:00:00Z",
  ],
  [
    "zonedFromWall in an unknown zone",
    () => time.zonedFromWall("2026-03-08T10:00:00", "Mars/Olympus"),
    "Mars/Olympus",
  ],
  [
    "zonedFromWall in an offset zone",
    () => time.zonedFromWall("2026-03-08T10:00:00", "+09:00"),
    "+09:00",
  ],
  [
    "zonedFromInstant without Z",
    () => time.zonedFromInstant("2026-02-09T10:00:00", "UTC"),
    "2026-02-09T10:00:00",
  ],
  ["zonedFromInstant of a date", () => time.zonedFromInstant("2026-02-09", "UTC"), "2026-02-09"],
  [
    "zonedFromInstant in a bracketed zone",
    () => time.zonedFromInstant(OK_INSTANT, "2026-01-01T00:00Z[Asia/Tokyo]"),
    "Asia/Tokyo",
  ],
  ["dateInZone with an empty zone", () => time.dateInZone("", OK_INSTANT), '""'],
  ["minutesInZone of minute 61", () => time.minutesInZone("2026-02-09T10:61:00Z", "UTC"), "10:61"],
  [
    "zoneOffsetMinutes in an unknown zone",
    () => time.zoneOffsetMinutes("Nowhere", OK_INSTANT),
    "Nowhere",
  ],
  [
    "convertToZones at 24:00",
    () => time.convertToZones("2026-02-09", "24:00", "UTC", ["UTC"]),
    "24:00",
  ],
  [
    "convertToZones to an unknown zone",
    () => time.convertToZones("2026-02-09", "10:00", "UTC", ["Asia/Atlantis"]),
    "Asia/Atlantis",
  ],
  [
    "splitAcrossDays of a bad instant",
    () => time.splitAcrossDays({ utc: "yesterday" }, { utc: OK_INSTANT }, "2026-02-09", "UTC"),
    "yesterday",
  ],
  [
    "splitAcrossDays in an unknown zone",
    () => time.splitAcrossDays({ utc: OK_INSTANT }, { utc: OK_INSTANT }, "2026-02-09", "Moon/Base"),
    "Moon/Base",
  ],
  [
    "splitAcrossDays over minus one day",
    () => time.splitAcrossDays({ utc: OK_INSTANT }, { utc: OK_INSTANT }, "2026-02-09", "UTC", -1),
    "-1",
  ],
  [
    "allDayIndices of a bad end",
    () => time.allDayIndices("2026-02-09", "2026-02-30", "2026-02-09"),
    "2026-02-30",
  ],
  [
    "hourMarksInZone in an unknown zone",
    () => time.hourMarksInZone("Asia/Nowhere", "UTC", "2026-02-09"),
    "Asia/Nowhere",
  ],
  [
    "journalDate of a bad instant",
    () => time.journalDate("UTC", "2026-02-09 10:00"),
    "2026-02-09 10:00",
  ],
  [
    "isDaytime in an unknown zone",
    () => time.isDaytime("Asia/Nowhere", OK_INSTANT),
    "Asia/Nowhere",
  ],
  [
    "clockInZone in an unknown zone",
    () => time.clockInZone(OK_INSTANT, "Asia/Nowhere", "24h", "en"),
    "Asia/Nowhere",
  ],
  [
    "clockFormatter in an unknown zone",
    () => time.clockFormatter("24h", "en", "Asia/Nowhere"),
    "Asia/Nowhere",
  ],
  ["formatClock of NaN", () => time.formatClock(Number.NaN, "24h", "en"), "NaN"],
  ["weekRangeLabel of a bad date", () => time.weekRangeLabel("2026-02-30", "en"), "2026-02-30"],
  [
    "solarDayForZone of a bad date",
    () => time.solarDayForZone("Asia/Tokyo", "2026-02-30"),
    "2026-02-30",
  ],
  [
    "solarDayForZone in an unknown zone",
    () => time.solarDayForZone("Asia/Nowhere", "2026-02-09"),
    "Asia/Nowhere",
  ],
  ["dayPhase of NaN", () => time.dayPhase(Number.NaN, undefined), "NaN"],
  ["reviewPrompt of a bad date", () => time.reviewPrompt("2026-02-29"), "2026-02-29"],
  [
    "weekSummary in an unknown zone",
    () =>
      time.weekSummary({
        weekStart: "2026-02-09",
        tz: "Asia/Nowhere",
        events: [],
        completions: [],
        annotations: [],
      }),
    "Asia/Nowhere",
  ],
  ["searchZones at a bad now", () => time.searchZones("tokyo", "now"), "now"],
];

describe("bad input", () => {
  it.each(cases)("%s throws a RangeError naming the value", (_, call, named) => {
    expect(call).toThrow(RangeError);
    expect(call).toThrow(named);
  });

  it.each([
    ["Asia/Tokyo", true],
    ["UTC", true],
    ["asia/tokyo", true],
    ["America/Argentina/Buenos_Aires", true],
    ["Etc/GMT+5", true],
    ["Mars/Olympus", false],
    ["", false],
    ["+09:00", false],
    ["2026-01-01T00:00Z[Asia/Tokyo]", false],
    [undefined, false],
    [42, false],
  ])("isValidZone(%j) is %s", (zone, ok) => {
    expect(time.isValidZone(zone)).toBe(ok);
  });
});
