import { describe, expect, it } from "vitest";
import { makeEvent } from "../model/testEvents";
import { formatClock, monthGridDates } from "../time";
import {
  completionCounts,
  miniDayClass,
  monthBuckets,
  monthCellClass,
  yearDayClass,
} from "./buckets";

describe("monthGridDates", () => {
  it("starts February 2027 on its first day, which is a Monday, and runs into March", () => {
    const dates = monthGridDates("2027-02-17");
    expect(dates[0]).toBe("2027-02-01");
    expect(dates[27]).toBe("2027-02-28");
    expect(dates[28]).toBe("2027-03-01");
    expect(dates[41]).toBe("2027-03-14");
  });
});

describe("monthBuckets", () => {
  const gridStart = "2027-02-01";
  it("shows a night event on both days, 10 PM then 12 AM", () => {
    const night = makeEvent({
      id: "night",
      startUtc: "2027-02-03T22:00:00Z",
      endUtc: "2027-02-04T01:00:00Z",
    });
    const buckets = monthBuckets([night], gridStart, "UTC");
    expect(buckets[2].map((e) => formatClock(e.start, "12h", "en"))).toEqual(["10 PM"]);
    expect(buckets[3].map((e) => formatClock(e.start, "12h", "en"))).toEqual(["12 AM"]);
    expect(buckets[4]).toEqual([]);
  });

  it("puts all-day entries first and keeps list order among equal starts", () => {
    const events = [
      makeEvent({ id: "late", startUtc: "2027-02-05T15:00:00Z", endUtc: "2027-02-05T16:00:00Z" }),
      makeEvent({ id: "early1", startUtc: "2027-02-05T08:00:00Z", endUtc: "2027-02-05T09:00:00Z" }),
      makeEvent({ id: "early2", startUtc: "2027-02-05T08:00:00Z", endUtc: "2027-02-05T08:30:00Z" }),
      makeEvent({ id: "day", allDay: true, startWall: "2027-02-04", endWall: "2027-02-06" }),
    ];
    const b = monthBuckets(events, gridStart, "UTC");
    expect(b[4].map((e) => [e.event.id, e.start])).toEqual([
      ["day", -1],
      ["early1", 480],
      ["early2", 480],
      ["late", 900],
    ]);
    expect(b[3].map((e) => e.event.id)).toEqual(["day"]);
    expect(b[5]).toEqual([]);
  });

  it("places timed events by the display zone and skips records without instants", () => {
    const e = makeEvent({
      id: "x",
      startUtc: "2027-02-05T20:00:00Z",
      endUtc: "2027-02-05T21:00:00Z",
    });
    const bare = makeEvent({ id: "bare", startUtc: undefined });
    const b = monthBuckets([e, bare], gridStart, "Asia/Tokyo");
    expect(b[5].map((x) => [x.event.id, x.start])).toEqual([["x", 300]]);
    expect(b.flat().some((x) => x.event.id === "bare")).toBe(false);
  });

  it("counts completions by their date in the display zone", () => {
    const counts = completionCounts(
      [{ at: "2027-02-05T23:30:00Z" }, { at: "2027-02-05T10:00:00Z" }],
      "Asia/Tokyo",
    );
    expect(Object.fromEntries(counts)).toEqual({ "2027-02-06": 1, "2027-02-05": 1 });
  });
});

describe("day classes", () => {
  it("marks today in the year view only inside its own month", () => {
    // 2027-03-01 also appears as an outside day at the end of February's grid.
    expect(yearDayClass("2027-03-01", "2027-02-01", "2027-03-01")).toBe("year-day outside");
    expect(yearDayClass("2027-03-01", "2027-03-01", "2027-03-01")).toBe("year-day today");
  });

  it("marks the anchor's week in the mini-month across a month edge", () => {
    // Anchor Tue 2026-12-01: its week runs Mon Nov 30 – Sun Dec 6.
    const cls = (d: string) => miniDayClass(d, "2026-11-01", "2026-11-15", "2026-12-01");
    expect(cls("2026-11-29")).toBe("mini-day weekend");
    expect(cls("2026-11-30")).toBe("mini-day in-week");
    expect(cls("2026-12-01")).toBe("mini-day outside in-week");
    expect(cls("2026-12-06")).toBe("mini-day outside weekend in-week");
    expect(cls("2026-12-07")).toBe("mini-day outside");
    expect(cls("2026-11-15")).toBe("mini-day weekend today");
  });

  it("washes month cells before today and dims other months", () => {
    expect(monthCellClass("2027-02-03", "2027-02-01", "2027-02-04")).toBe("month-cell is-past");
    expect(monthCellClass("2027-03-03", "2027-02-01", "2027-02-04")).toBe("month-cell outside");
  });
});
