import { describe, expect, it } from "vitest";
import { makeEvent } from "../model/testEvents";
import { allDayBars, layOutDay, segmentsByDay } from "./dayItems";

const day = "2026-03-02";
const ev = (id: string, from: string, to: string, extra = {}) =>
  makeEvent({ id, startUtc: `${day}T${from}:00Z`, endUtc: `${day}T${to}:00Z`, ...extra });

describe("layOutDay", () => {
  it("insets a busy meeting over a free block; both take column 0 of their layer", () => {
    const events = [ev("free", "09:00", "12:00", { busy: false }), ev("meet", "10:00", "11:00")];
    const [segments] = segmentsByDay(events, day, 1, "UTC");
    const items = Object.fromEntries(
      layOutDay(segments, 44, new Set()).map((i) => [i.event.id, i]),
    );
    expect(items.free.placement).toEqual({
      left: "2px",
      width: "calc(100% - 16px)",
      overlaid: false,
    });
    expect(items.meet.placement).toEqual({
      left: "12px",
      width: "calc(100% - 26px)",
      overlaid: true,
    });
    expect(items.meet.z).toBeGreaterThan(items.free.z);
  });

  it("draws events of informational calendars in the free layer", () => {
    const events = [
      ev("info", "09:00", "10:00", { calendarId: "holidays" }),
      ev("b", "09:00", "10:00"),
    ];
    const [segments] = segmentsByDay(events, day, 1, "UTC");
    const items = layOutDay(segments, 44, new Set(["holidays"]));
    expect(items.map((i) => [i.event.id, i.free, i.placement.left])).toEqual([
      ["info", true, "2px"],
      ["b", false, "12px"],
    ]);
  });

  it("counts segments so a multi-day event is known in each column", () => {
    const night = makeEvent({
      id: "n",
      startUtc: "2026-03-02T22:00:00Z",
      endUtc: "2026-03-03T02:00:00Z",
    });
    const days = segmentsByDay([night], day, 3, "UTC");
    expect(days.map((d) => d.map((s) => [s.start, s.end, s.count]))).toEqual([
      [[1320, 1440, 2]],
      [[0, 120, 2]],
      [],
    ]);
    // In a one-day view of the second day the same event shows a single segment.
    expect(segmentsByDay([night], "2026-03-03", 1, "UTC")[0][0].count).toBe(1);
  });
});

describe("allDayBars", () => {
  it("marks bars that run past either edge of the range and packs them", () => {
    const bars = allDayBars(
      [
        makeEvent({ id: "long", allDay: true, startWall: "2026-02-27", endWall: "2026-03-04" }),
        makeEvent({ id: "tail", allDay: true, startWall: "2026-03-07", endWall: "2026-03-10" }),
        makeEvent({ id: "sun", allDay: true, startWall: "2026-03-08", endWall: "2026-03-09" }),
        makeEvent({ id: "fits", allDay: true, startWall: "2026-03-05", endWall: "2026-03-06" }),
      ],
      "2026-03-02",
      7,
    );
    const byId = Object.fromEntries(bars.map((b) => [b.event.id, b]));
    expect(byId.long).toMatchObject({
      first: 0,
      count: 2,
      row: 0,
      startsBefore: true,
      endsAfter: false,
    });
    expect(byId.tail).toMatchObject({
      first: 5,
      count: 2,
      row: 0,
      startsBefore: false,
      endsAfter: true,
    });
    expect(byId.sun).toMatchObject({ first: 6, count: 1, row: 1, endsAfter: false });
    expect(byId.fits.row).toBe(0);
  });
});
