import { describe, expect, it } from "vitest";
import { splitAcrossDays } from "../time";
import { rangeSplitter } from "./rangeSegments";

// Intervals around the range's edges, day starts, a second-precision start and a zero-length one.
const INTERVALS: [string, string][] = [
  ["2026-03-02T09:00:00Z", "2026-03-02T10:00:00Z"],
  ["2026-03-01T22:00:00Z", "2026-03-02T01:00:00Z"],
  ["2026-03-02T22:00:00Z", "2026-03-04T00:00:00Z"],
  ["2026-03-08T23:30:00Z", "2026-03-09T02:00:00Z"],
  ["2026-02-20T00:00:00Z", "2026-03-20T00:00:00Z"],
  ["2026-03-03T00:00:00Z", "2026-03-03T00:00:00Z"],
  ["2026-03-05T10:15:45Z", "2026-03-05T10:20:59Z"],
  ["2026-03-12T10:00:00Z", "2026-03-12T11:00:00Z"],
];

describe("rangeSplitter", () => {
  it.each([
    ["UTC", "2026-03-02", 7],
    ["Asia/Tokyo", "2026-03-02", 7],
    ["Asia/Kolkata", "2026-03-02", 3],
    // The week of the US spring change: the careful path.
    ["America/New_York", "2026-03-02", 7],
    ["America/New_York", "2026-03-08", 1],
    ["Europe/London", "2026-03-29", 1],
  ])("matches splitAcrossDays in %s from %s over %i days", (zone, start, days) => {
    const split = rangeSplitter(start, days, zone);
    for (const [s, e] of INTERVALS) {
      expect(split(s, e), `${s}–${e}`).toEqual(
        splitAcrossDays({ utc: s }, { utc: e }, start, zone, days),
      );
    }
  });

  it("refuses an interval that ends before it starts, as the toolkit does", () => {
    expect(() =>
      rangeSplitter("2026-03-02", 7, "UTC")("2026-03-02T10:00:00Z", "2026-03-02T09:00:00Z"),
    ).toThrow(RangeError);
  });
});
