import { describe, expect, it } from "vitest";
import { allDayIndices, splitAcrossDays, zonedFromWall } from "./index";

const span = (from: string, to: string, zone: string) => [
  zonedFromWall(from, zone),
  zonedFromWall(to, zone),
];

describe("splitAcrossDays", () => {
  it.each([
    [
      "22:00 to 02:00",
      "2026-02-09T22:00:00",
      "2026-02-10T02:00:00",
      [
        [0, 1320, 1440],
        [1, 0, 120],
      ],
    ],
    ["ending exactly at midnight", "2026-02-09T22:00:00", "2026-02-10T00:00:00", [[0, 1320, 1440]]],
    ["starting at midnight", "2026-02-10T00:00:00", "2026-02-10T01:30:00", [[1, 0, 90]]],
    [
      "three days",
      "2026-02-09T12:00:00",
      "2026-02-11T12:00:00",
      [
        [0, 720, 1440],
        [1, 0, 1440],
        [2, 0, 720],
      ],
    ],
    ["before the range", "2026-02-01T10:00:00", "2026-02-08T23:59:00", []],
    ["after the range", "2026-02-16T00:00:00", "2026-02-16T10:00:00", []],
    ["into the range", "2026-02-08T20:00:00", "2026-02-09T08:00:00", [[0, 0, 480]]],
    ["out of the range", "2026-02-15T20:00:00", "2026-02-16T08:00:00", [[6, 1200, 1440]]],
    ["seconds dropped", "2026-02-09T10:00:59", "2026-02-09T10:30:59", [[0, 600, 630]]],
  ])("%s in Tokyo", (_, from, to, want) => {
    const [s, e] = span(from, to, "Asia/Tokyo");
    const got = splitAcrossDays(s, e, "2026-02-09", "Asia/Tokyo");
    expect(got.map((g) => [g.dayIndex, g.startMinutes, g.endMinutes])).toEqual(want);
  });

  it.each([
    // 23-hour day: midnight to midnight is the whole day, though 23 hours long
    ["spring day", "2026-03-08T00:00:00", "2026-03-09T00:00:00", [[1, 0, 1440]]],
    // wall-clock minutes, not elapsed ones: 01:00 to 04:00 is two real hours
    ["across the gap", "2026-03-08T01:00:00", "2026-03-08T04:00:00", [[1, 60, 240]]],
    [
      "into the gap day",
      "2026-03-07T23:00:00",
      "2026-03-08T03:00:00",
      [
        [0, 1380, 1440],
        [1, 0, 180],
      ],
    ],
    [
      "out of the gap day",
      "2026-03-08T23:00:00",
      "2026-03-09T01:00:00",
      [
        [1, 1380, 1440],
        [2, 0, 60],
      ],
    ],
    // 25-hour day
    ["autumn day", "2026-11-01T00:00:00", "2026-11-02T00:00:00", [[1, 0, 1440]]],
    [
      "into the fold day",
      "2026-10-31T22:00:00",
      "2026-11-01T02:00:00",
      [
        [0, 1320, 1440],
        [1, 0, 120],
      ],
    ],
    ["out of the fold day", "2026-11-01T23:00:00", "2026-11-02T00:00:00", [[1, 1380, 1440]]],
  ])("%s in New York", (_, from, to, want) => {
    const [s, e] = span(from, to, "America/New_York");
    const rangeStart = from.startsWith("2026-03") ? "2026-03-07" : "2026-10-31";
    const got = splitAcrossDays(s, e, rangeStart, "America/New_York", 3);
    expect(got.map((g) => [g.dayIndex, g.startMinutes, g.endMinutes])).toEqual(want);
  });

  it("never lets a segment inside the autumn fold run backwards", () => {
    // 01:50 EDT to 01:10 EST is 20 minutes, yet the second wall clock reads earlier
    const s = { utc: "2026-11-01T05:50:00Z" };
    const e = { utc: "2026-11-01T06:10:00Z" };
    expect(splitAcrossDays(s, e, "2026-11-01", "America/New_York", 1)).toEqual([
      { dayIndex: 0, startMinutes: 110, endMinutes: 130 },
    ]);
  });

  it("honours a start of day that is not midnight", () => {
    // Santiago springs forward at midnight: 2026-09-06 begins at 01:00
    const s = zonedFromWall("2026-09-05T23:00:00", "America/Santiago");
    const e = zonedFromWall("2026-09-06T02:00:00", "America/Santiago");
    expect(splitAcrossDays(s, e, "2026-09-05", "America/Santiago", 2)).toEqual([
      { dayIndex: 0, startMinutes: 1380, endMinutes: 1440 },
      { dayIndex: 1, startMinutes: 0, endMinutes: 120 },
    ]);
  });

  it("refuses an interval that ends before it starts", () => {
    expect(() =>
      splitAcrossDays(
        { utc: "2026-02-09T10:00:00Z" },
        { utc: "2026-02-09T09:00:00Z" },
        "2026-02-09",
        "UTC",
      ),
    ).toThrow(RangeError);
  });
});

describe("allDayIndices", () => {
  it.each([
    ["2026-02-09", "2026-02-10", [0]],
    ["2026-02-10", "2026-02-13", [1, 2, 3]],
    ["2026-02-01", "2026-02-11", [0, 1]],
    ["2026-02-14", "2026-03-01", [5, 6]],
    ["2026-02-16", "2026-02-17", []],
    ["2026-02-01", "2026-02-09", []],
  ])("%s to %s (exclusive) covers %j of the week of Feb 9", (start, end, want) => {
    expect(allDayIndices(start, end, "2026-02-09")).toEqual(want);
  });

  it("honours the day count", () => {
    expect(allDayIndices("2026-01-01", "2026-12-31", "2026-02-09", 3)).toEqual([0, 1, 2]);
  });
});
