import { describe, expect, it } from "vitest";
import {
  autoDeclineModeFor,
  countsForWeek,
  isEmptyWeek,
  isWritableRole,
  moveZone,
  reviewPrompt,
  weekSummary,
  type WeekEvent,
} from "./index";

describe("reviewPrompt", () => {
  it.each([
    ["2026-02-09", { weekStart: "2026-02-02", lookBack: true, autoOpen: true }], // Monday
    ["2026-02-10", undefined],
    ["2026-02-11", undefined],
    ["2026-02-12", undefined],
    ["2026-02-13", { weekStart: "2026-02-09", lookBack: false, autoOpen: false }], // Friday
    ["2026-02-14", { weekStart: "2026-02-09", lookBack: false, autoOpen: false }],
    ["2026-02-15", { weekStart: "2026-02-09", lookBack: false, autoOpen: true }], // Sunday
    ["2026-01-05", { weekStart: "2025-12-29", lookBack: true, autoOpen: true }],
  ])("on %s offers %j", (date, want) => {
    expect(reviewPrompt(date)).toEqual(want);
  });
});

describe("weekSummary", () => {
  const timed = (title: string, startUtc: string, endUtc: string, extra = {}): WeekEvent => ({
    title,
    allDay: false,
    startUtc,
    endUtc,
    startWall: "",
    endWall: "",
    ...extra,
  });

  const summary = weekSummary({
    weekStart: "2026-02-09",
    tz: "Asia/Tokyo",
    events: [
      // 22:00 Monday to 02:00 Tuesday in Tokyo: two days, one event
      timed("Overnight", "2026-02-09T13:00:00Z", "2026-02-09T17:00:00Z"),
      timed("Declined", "2026-02-10T01:00:00Z", "2026-02-10T02:00:00Z", {
        responseStatus: "declined",
      }),
      timed("Cancelled", "2026-02-10T01:00:00Z", "2026-02-10T02:00:00Z", { status: "cancelled" }),
      timed("No end", "2026-02-10T01:00:00Z", ""),
      {
        title: "Trip",
        allDay: true,
        startWall: "2026-02-14",
        endWall: "2026-02-17",
      },
      timed("Last week", "2026-02-01T01:00:00Z", "2026-02-01T02:00:00Z"),
    ],
    completions: [
      { title: "Run", at: "2026-02-10T15:30:00Z", kind: "habit" }, // 00:30 Wednesday in Tokyo
      { title: "Old", at: "2026-02-08T00:00:00Z", kind: "task" },
    ],
    annotations: [
      { date: "2026-02-09", mood: 4, note: null },
      { date: "2026-02-12", note: "quiet day" },
      { date: "2026-02-20", mood: 1 },
    ],
    weekNote: "good week",
  });

  it("counts each event once over the week and per day where it falls", () => {
    expect(summary.eventCount).toBe(2);
    expect(summary.days.map((d) => d.eventCount)).toEqual([1, 1, 0, 0, 0, 1, 1]);
  });

  it("places completions on their local date and counts logged days", () => {
    expect(summary.days.map((d) => d.completionCount)).toEqual([0, 0, 1, 0, 0, 0, 0]);
    expect(summary.completionCount).toBe(1);
    expect(summary.loggedDays).toBe(2);
    expect(summary.days[0]).toEqual({
      date: "2026-02-09",
      mood: 4,
      note: null,
      eventCount: 1,
      completionCount: 0,
    });
    expect(summary.days[3].note).toBe("quiet day");
    expect(summary.weekNote).toBe("good week");
    expect(isEmptyWeek(summary)).toBe(false);
  });

  it("calls a week with nothing in it empty", () => {
    const empty = weekSummary({
      weekStart: "2026-02-09",
      tz: "UTC",
      events: [
        timed("Declined", "2026-02-10T01:00:00Z", "2026-02-10T02:00:00Z", {
          responseStatus: "declined",
        }),
      ],
      completions: [],
      annotations: [],
    });
    expect(isEmptyWeek(empty)).toBe(true);
    expect(empty.days.map((d) => d.date)).toEqual([
      "2026-02-09",
      "2026-02-10",
      "2026-02-11",
      "2026-02-12",
      "2026-02-13",
      "2026-02-14",
      "2026-02-15",
    ]);
  });
});

describe("small helpers", () => {
  it.each([
    [{}, true],
    [{ status: "confirmed", responseStatus: "accepted" }, true],
    [{ status: "tentative", responseStatus: "needsAction" }, true],
    [{ status: "cancelled" }, false],
    [{ responseStatus: "declined" }, false],
  ])("countsForWeek(%j) is %s", (event, want) => {
    expect(countsForWeek(event)).toBe(want);
  });

  it.each([
    ["owner", true],
    ["writer", true],
    ["reader", false],
    ["freeBusyReader", false],
    [undefined, false],
  ])("isWritableRole(%s) is %s", (role, want) => {
    expect(isWritableRole(role)).toBe(want);
  });

  it("maps the auto-decline flag", () => {
    expect(autoDeclineModeFor(true)).toBe("declineOnlyNewConflictingInvitations");
    expect(autoDeclineModeFor(false)).toBe("declineNone");
  });
});

describe("moveZone", () => {
  const list = [{ zone: "A" }, { zone: "B" }, { zone: "C" }, { zone: "D" }];
  const order = (l: { zone: string }[]) => l.map((i) => i.zone).join("");

  it.each([
    ["A", "C", "BCAD"],
    ["D", "A", "DABC"],
    ["B", "C", "ACBD"],
    ["C", "B", "ACBD"],
  ])("moves %s to the place of %s", (from, to, want) => {
    const moved = moveZone(list, from, to);
    expect(order(moved)).toBe(want);
    expect(moved).not.toBe(list);
    expect(order(list)).toBe("ABCD");
  });

  it.each([
    ["X", "A"],
    ["A", "X"],
    ["B", "B"],
  ])("returns the very same list for %s to %s", (from, to) => {
    expect(moveZone(list, from, to)).toBe(list);
  });
});
