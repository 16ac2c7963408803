import { describe, expect, it } from "vitest";
import type { Habit, HabitCheckin } from "./model";
import { applyCheckin, dayStamp, habitDueOn, listHabits } from "./habits";

const habit = (over: Partial<Habit>): Habit => ({
  id: "hb1",
  connectionId: "c1",
  providerHabitId: "h1",
  name: "Stretch",
  type: "Boolean",
  totalCheckIns: 4,
  ...over,
});

describe("habitDueOn", () => {
  it.each([
    // rule, start, exDates, day, expected
    [undefined, undefined, undefined, "2026-01-07", "undetermined"],
    ["FREQ=DAILY", undefined, undefined, "2026-01-07", "yes"],
    ["rrule:freq=daily", undefined, undefined, "2026-01-07", "yes"],
    ["INTERVAL=2", "2026-01-01", undefined, "2026-01-07", "undetermined"],
    ["FREQ=DAILY;COUNT=10", "2026-01-01", undefined, "2026-01-07", "undetermined"],
    ["FREQ=DAILY;UNTIL=20270101", undefined, undefined, "2026-01-07", "undetermined"],
    ["FREQ=YEARLY", "2026-01-07", undefined, "2026-01-07", "undetermined"],
    ["FREQ=DAILY;INTERVAL=0", "2026-01-01", undefined, "2026-01-07", "undetermined"],
    ["FREQ=DAILY;INTERVAL=x", "2026-01-01", undefined, "2026-01-07", "undetermined"],
    ["FREQ=DAILY;INTERVAL=3", undefined, undefined, "2026-01-07", "undetermined"],
    ["FREQ=DAILY;INTERVAL=3", "2026-01-01", undefined, "2026-01-04", "yes"],
    ["FREQ=DAILY;INTERVAL=3", "2026-01-01", undefined, "2026-01-05", "no"],
    ["FREQ=DAILY;INTERVAL=3", "20260101", undefined, "2026-01-04", "yes"],
    ["FREQ=DAILY;INTERVAL=3", 20260101, undefined, "2026-01-04", "yes"],
    ["FREQ=DAILY", "2026-01-08", undefined, "2026-01-07", "no"],
    ["FREQ=DAILY", 20260108, undefined, "2026-01-07", "no"],
    ["FREQ=DAILY", "bogus", undefined, "2026-01-07", "yes"],
    ["FREQ=DAILY", undefined, [20260107], "2026-01-07", "no"],
    ["FREQ=DAILY", undefined, ["20260107"], "2026-01-07", "no"],
    ["FREQ=DAILY", undefined, ["2026-01-07"], "2026-01-07", "no"],
    ["FREQ=DAILY", undefined, [20260108], "2026-01-07", "yes"],
    ["FREQ=WEEKLY;BYDAY=MO,WE;INTERVAL=2", "2026-01-07", undefined, "2026-01-07", "yes"],
    ["FREQ=WEEKLY;BYDAY=MO,WE;INTERVAL=2", "2026-01-07", undefined, "2026-01-19", "yes"],
    ["FREQ=WEEKLY;BYDAY=MO,WE;INTERVAL=2", "2026-01-07", undefined, "2026-01-12", "no"],
    ["FREQ=WEEKLY;BYDAY=MO,WE;INTERVAL=2", "2026-01-07", undefined, "2026-01-08", "no"],
    ["FREQ=WEEKLY;BYDAY=1WE", undefined, undefined, "2026-01-07", "no"],
    ["FREQ=WEEKLY", "2026-01-07", undefined, "2026-01-14", "yes"],
    ["FREQ=WEEKLY", "2026-01-07", undefined, "2026-01-15", "no"],
    ["FREQ=WEEKLY", undefined, undefined, "2026-01-14", "undetermined"],
    ["FREQ=WEEKLY;WKST=SU;BYDAY=WE", undefined, undefined, "2026-01-14", "yes"],
    ["FREQ=MONTHLY;BYMONTHDAY=1,15", undefined, undefined, "2026-02-15", "yes"],
    ["FREQ=MONTHLY;BYMONTHDAY=1,15", undefined, undefined, "2026-02-16", "no"],
    ["FREQ=MONTHLY", "2026-01-31", undefined, "2026-03-31", "yes"],
    ["FREQ=MONTHLY", undefined, undefined, "2026-03-31", "undetermined"],
    ["FREQ=MONTHLY;INTERVAL=2", "2025-12-05", undefined, "2026-02-05", "yes"],
    ["FREQ=MONTHLY;INTERVAL=2", "2025-12-05", undefined, "2026-01-05", "no"],
  ] as const)("%s from %s without %s on %s → %s", (rule, start, ex, day, expected) => {
    const h = habit({
      repeatRule: rule ?? null,
      targetStartDate: start ?? null,
      exDates: ex ? [...ex] : null,
    });
    expect(habitDueOn(h, day)).toBe(expected);
  });
});

describe("listing today's habits", () => {
  const today = "2026-03-10";
  const zone = "Asia/Tokyo";
  it("hides 'no', keeps undetermined read-only and numeric habits read-only", () => {
    const habits = [
      habit({ id: "a", providerHabitId: "a", repeatRule: "FREQ=DAILY" }),
      habit({ id: "b", providerHabitId: "b", repeatRule: "FREQ=DAILY;COUNT=3" }),
      habit({ id: "c", providerHabitId: "c", repeatRule: "FREQ=DAILY", exDates: [20260310] }),
      habit({
        id: "d",
        providerHabitId: "d",
        repeatRule: "FREQ=DAILY",
        type: "Real",
        goal: 8,
        unit: "glasses",
      }),
    ];
    const checkins: HabitCheckin[] = [
      { connectionId: "c1", habitId: "d", at: "2026-03-10T01:00:00Z", value: 5 },
    ];
    const listed = listHabits(habits, checkins, today, zone);
    expect(listed.map((l) => [l.habit.id, l.writable, l.done])).toEqual([
      ["a", true, false],
      ["b", false, false],
      ["d", false, false],
    ]);
    expect(listed[2]?.tally).toEqual({ kind: "goal", text: "5/8 glasses" });
    expect(listed[0]?.tally).toEqual({ kind: "count", count: 4 });
  });

  it("takes today's check-in in the display zone, matching connection and provider id", () => {
    const h = habit({ repeatRule: "FREQ=DAILY", connectionId: "" });
    const checkins: HabitCheckin[] = [
      { habitId: "h1", at: "2026-03-09T14:00:00Z", value: 1 }, // 23:00 on the 9th in Tokyo
      { habitId: "h1", at: "2026-03-09T16:00:00Z", value: 0, skipped: true }, // 01:00 on the 10th
    ];
    const [listed] = listHabits([h], checkins, today, zone);
    expect(listed?.skipped).toBe(true);
    expect(listed?.done).toBe(false);
  });
});

describe("the check-in arithmetic", () => {
  const zone = "UTC";
  const now = "2026-03-10T09:00:00Z";
  const h = habit({ totalCheckIns: 4 });
  const done: HabitCheckin = {
    connectionId: "c1",
    habitId: "h1",
    at: "2026-03-10T08:00:00Z",
    value: 1,
  };
  const skip: HabitCheckin = { ...done, value: 0, skipped: true };
  const old: HabitCheckin = { ...done, at: "2026-03-09T08:00:00Z" };
  it.each([
    ["done", [old], 5, [true, false]],
    ["clear", [done, old], 3, [false]],
    ["skip", [done, old], 3, [true, false]],
    ["skip", [skip, old], 4, [true, false]],
    ["done", [skip, old], 5, [true, false]],
    ["clear", [skip, old], 4, [false]],
    ["done", [done, old], 4, [true, false]],
  ] as const)("%s over %j", (action, before, total, todayFirst) => {
    const out = applyCheckin(h, before, action, now, zone);
    expect(out.habit.totalCheckIns).toBe(total);
    expect(out.checkins.map((c) => c.at === now)).toEqual(todayFirst);
    if (action !== "clear") {
      expect(out.checkins[0]).toMatchObject({
        value: action === "done" ? 1 : 0,
        connectionId: "c1",
        habitId: "h1",
      });
      expect(out.checkins[0]?.skipped).toBe(action === "skip" ? true : undefined);
    }
  });

  it("never goes below zero and stamps the day as eight digits", () => {
    expect(
      applyCheckin(habit({ totalCheckIns: 0 }), [done], "clear", now, zone).habit.totalCheckIns,
    ).toBe(0);
    expect(dayStamp("2026-03-02")).toBe(20260302);
  });
});
