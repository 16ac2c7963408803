import { describe, expect, it } from "vitest";
import {
  convertToZones,
  dateInZone,
  hourMarksInZone,
  isDaytime,
  journalDate,
  minutesInZone,
  zonedFromInstant,
  zonedFromWall,
  zoneOffsetMinutes,
} from "./index";

describe("zonedFromWall", () => {
  it.each([
    // spring-forward gaps move forward by the gap's length
    ["2026-03-08T02:30:00", "America/New_York", "2026-03-08T07:30:00Z", "2026-03-08T03:30:00"],
    ["2026-03-08T02:00:00", "America/New_York", "2026-03-08T07:00:00Z", "2026-03-08T03:00:00"],
    ["2026-03-29T01:15:00", "Europe/London", "2026-03-29T01:15:00Z", "2026-03-29T02:15:00"],
    // Lord Howe springs forward by only 30 minutes
    ["2026-10-04T02:10:00", "Australia/Lord_Howe", "2026-10-03T15:40:00Z", "2026-10-04T02:40:00"],
    // autumn folds take the earlier instant
    ["2026-11-01T01:30:00", "America/New_York", "2026-11-01T05:30:00Z", "2026-11-01T01:30:00"],
    ["2026-10-25T01:30:00", "Europe/London", "2026-10-25T00:30:00Z", "2026-10-25T01:30:00"],
    // ordinary times, seconds and fractions kept
    ["2026-07-01T09:00:00", "Asia/Tokyo", "2026-07-01T00:00:00Z", "2026-07-01T09:00:00"],
    ["2026-07-01T09:00:05.25", "UTC", "2026-07-01T09:00:05.25Z", "2026-07-01T09:00:05.25"],
    ["2026-07-01T09:00", "Asia/Kolkata", "2026-07-01T03:30:00Z", "2026-07-01T09:00:00"],
  ])("%s in %s is %s, reading %s", (wall, zone, utc, wallClock) => {
    expect(zonedFromWall(wall, zone)).toEqual({ utc, timeZone: zone, wallClock });
  });

  it("reports the zone id in its canonical spelling", () => {
    expect(zonedFromWall("2026-01-01T00:00:00", "asia/tokyo").timeZone).toBe("Asia/Tokyo");
  });
});

describe("instants seen in zones", () => {
  it.each([
    ["2026-11-01T05:30:00Z", "America/New_York", "2026-11-01T01:30:00"],
    ["2026-11-01T06:30:00Z", "America/New_York", "2026-11-01T01:30:00"], // second pass of the fold
    ["2026-12-31T15:00:00Z", "Asia/Tokyo", "2027-01-01T00:00:00"],
    ["2026-12-31T15:00:00+09:00", "UTC", "2026-12-31T06:00:00"],
  ])("%s in %s reads %s", (instant, zone, wallClock) => {
    expect(zonedFromInstant(instant, zone).wallClock).toBe(wallClock);
  });

  it("prints the instant the way the date library does", () => {
    expect(zonedFromInstant("2026-12-31T15:00:00+09:00", "UTC").utc).toBe("2026-12-31T06:00:00Z");
  });

  it.each([
    ["Asia/Tokyo", "2026-12-31T15:00:00Z", "2027-01-01", 0, 540],
    ["America/Los_Angeles", "2026-12-31T15:00:00Z", "2026-12-31", 420, -480],
    ["America/Los_Angeles", "2026-07-01T15:59:59Z", "2026-07-01", 539, -420],
    ["Asia/Kathmandu", "2026-01-01T00:00:00Z", "2026-01-01", 345, 345],
    ["America/St_Johns", "2026-01-01T12:00:00Z", "2026-01-01", 510, -210],
  ])("in %s at %s: date %s, minute %i, offset %i", (zone, instant, date, minutes, offset) => {
    expect(dateInZone(zone, instant)).toBe(date);
    expect(minutesInZone(instant, zone)).toBe(minutes);
    expect(zoneOffsetMinutes(zone, instant)).toBe(offset);
  });

  it("converts one moment into several zones in the order given", () => {
    expect(
      convertToZones("2026-03-09", "09:30", "America/New_York", [
        "Asia/Tokyo",
        "Europe/London",
        "Asia/Kolkata",
      ]),
    ).toEqual([
      { zone: "Asia/Tokyo", date: "2026-03-09", time: "22:30" },
      { zone: "Europe/London", date: "2026-03-09", time: "13:30" },
      { zone: "Asia/Kolkata", date: "2026-03-09", time: "19:00" },
    ]);
    expect(convertToZones("2026-03-08", "02:30", "America/New_York", ["UTC"])).toEqual([
      { zone: "UTC", date: "2026-03-08", time: "07:30" },
    ]);
  });

  it("marks each base hour in another zone", () => {
    const marks = hourMarksInZone("Asia/Kolkata", "UTC", "2026-01-10");
    expect(marks.slice(0, 3)).toEqual([330, 390, 450]);
    expect(marks[23]).toBe(23 * 60 + 330 - 1440);
    // the skipped 02:00 of a spring-forward day lands on 03:00
    expect(hourMarksInZone("UTC", "America/New_York", "2026-03-08").slice(1, 4)).toEqual([
      360, 420, 420,
    ]);
  });

  it.each([
    ["2026-03-10T18:59:00Z", "2026-03-10", false], // 03:59 in Tokyo: still yesterday
    ["2026-03-10T19:00:00Z", "2026-03-11", true], // 04:00 turns the day
    ["2026-03-11T08:59:00Z", "2026-03-11", true],
    ["2026-03-11T09:00:00Z", "2026-03-11", false], // 18:00
  ])("journal day in Tokyo at %s is %s (daytime %s)", (instant, date, daytime) => {
    expect(journalDate("Asia/Tokyo", instant)).toBe(date);
    expect(isDaytime("Asia/Tokyo", instant)).toBe(daytime);
  });
});
