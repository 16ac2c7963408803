import { describe, expect, test } from "vitest";
import { findEvent, markDuplicates, sameMeetingTitle } from "./duplicates";
import { makeEvent } from "./testEvents";

describe("sameMeetingTitle", () => {
  test.each([
    ["Design review", "Design", true],
    ["Designers", "Design", false],
    ["Sync: weekly", "Sync", true],
    ["Syn: weekly", "Syn", false],
    ["Syn", "syn", true],
    ["Standup – Team A", "Standup", true],
    ["standup (remote)", "Standup", true],
    ["Standups", "Standup", false],
    ["  STANDUP ", "standup", true],
    ["Standup|ops", "Standup", true],
    ["定例会議（東京）", "定例会議", true],
    ["定例会議：東京", "定例会議", true],
    ["Planning·Q3", "Planning", true],
    ["Planning/Q3", "Planning", false],
  ])("%s vs %s -> %s", (a, b, same) => {
    expect(sameMeetingTitle(a, b)).toBe(same);
    expect(sameMeetingTitle(b, a)).toBe(same);
  });
});

describe("markDuplicates", () => {
  test("three copies merge into the writable busy one, others in tie-break order", () => {
    const a = makeEvent({ id: "a", calendarId: "A", accessRole: "reader" });
    const b = makeEvent({ id: "b", calendarId: "B", busy: false });
    const c = makeEvent({ id: "c", calendarId: "C" });
    const out = markDuplicates([a, b, c]);
    expect(out.map((e) => e.id)).toEqual(["c"]);
    expect(out[0].duplicates?.map((e) => e.id)).toEqual(["b", "a"]);
  });

  test("ids break ties as text and the merged entry keeps the main event's place", () => {
    const before = makeEvent({ id: "x", startUtc: "2026-03-02T08:00:00Z" });
    const b10 = makeEvent({ id: "ev10", calendarId: "B" });
    const b9 = makeEvent({ id: "ev9", calendarId: "C" });
    const after = makeEvent({ id: "y", startUtc: "2026-03-02T11:00:00Z" });
    const out = markDuplicates([before, b9, after, b10]);
    // "ev10" < "ev9" as text, so ev10 leads and takes its own position (index 3).
    expect(out.map((e) => e.id)).toEqual(["x", "y", "ev10"]);
    expect(out[2].duplicates?.map((e) => e.id)).toEqual(["ev9"]);
  });

  test("copies inside one calendar are never merged", () => {
    const list = [makeEvent({ id: "1" }), makeEvent({ id: "2" })];
    expect(markDuplicates(list)).toBe(list);
  });

  test("a third copy in an already used calendar founds its own cluster", () => {
    const list = [
      makeEvent({ id: "1", calendarId: "A" }),
      makeEvent({ id: "2", calendarId: "B" }),
      makeEvent({ id: "3", calendarId: "A" }),
      makeEvent({ id: "4", calendarId: "B" }),
    ];
    const out = markDuplicates(list);
    expect(out.map((e) => [e.id, e.duplicates?.map((d) => d.id)])).toEqual([
      ["1", ["2"]],
      ["3", ["4"]],
    ]);
  });

  test.each([
    ["Standup", "Standup – Team A", 1],
    ["Standup", "Standups", 2],
    ["Syn", "Syn: weekly", 2],
    ["Design review", "Design", 1],
  ])("titles %s and %s give %i entries", (t1, t2, count) => {
    const out = markDuplicates([
      makeEvent({ id: "1", calendarId: "A", title: t1 }),
      makeEvent({ id: "2", calendarId: "B", title: t2 }),
    ]);
    expect(out).toHaveLength(count);
  });

  test("different times, different all-day spans and timed events without instants stay apart", () => {
    const list = [
      makeEvent({ id: "1", calendarId: "A" }),
      makeEvent({ id: "2", calendarId: "B", endUtc: "2026-03-02T10:30:00Z" }),
      makeEvent({ id: "3", calendarId: "A", startUtc: null }),
      makeEvent({ id: "4", calendarId: "B", startUtc: null }),
      makeEvent({
        id: "5",
        calendarId: "A",
        allDay: true,
        startWall: "2026-03-02",
        endWall: "2026-03-03",
      }),
      makeEvent({
        id: "6",
        calendarId: "B",
        allDay: true,
        startWall: "2026-03-02",
        endWall: "2026-03-04",
      }),
    ];
    expect(markDuplicates(list)).toBe(list);
  });

  test("all-day copies merge by their dates", () => {
    const out = markDuplicates([
      makeEvent({
        id: "1",
        calendarId: "A",
        allDay: true,
        startWall: "2026-03-02",
        endWall: "2026-03-03",
        startUtc: null,
        endUtc: null,
      }),
      makeEvent({
        id: "2",
        calendarId: "B",
        allDay: true,
        startWall: "2026-03-02",
        endWall: "2026-03-03",
        startUtc: null,
        endUtc: null,
      }),
    ]);
    expect(out).toHaveLength(1);
  });

  test("findEvent finds main entries and merged copies", () => {
    const out = markDuplicates([
      makeEvent({ id: "1", calendarId: "A" }),
      makeEvent({ id: "2", calendarId: "B" }),
    ]);
    expect(findEvent(out, "1")?.id).toBe("1");
    expect(findEvent(out, "2")?.id).toBe("1");
    expect(findEvent(out, "3")).toBeUndefined();
  });
});
