import { describe, expect, it } from "vitest";
import type { TimedItem } from "./dayItems";
import { byTime, keyEdit, navigate, slotAfter, tabStop } from "./gridKeys";

const item = (key: string, start: number, end = start + 30) => ({ key, start, end }) as TimedItem;

// Monday: three items out of order; Tuesday empty; Wednesday two.
const WEEK = byTime([
  [item("lunch", 800), item("standup", 540, 555), item("review", 600)],
  [],
  [item("early", 480), item("late", 1020)],
]);

describe("navigate", () => {
  it.each([
    ["standup", "ArrowDown", "review"],
    ["review", "ArrowUp", "standup"],
    ["review", "End", "lunch"],
    ["lunch", "Home", "standup"],
    // Right skips the empty day and lands on the nearest start.
    ["standup", "ArrowRight", "early"],
    ["lunch", "ArrowRight", "late"],
    ["late", "ArrowLeft", "lunch"],
  ])("%s with %s goes to %s", (from, key, to) => {
    expect(navigate(WEEK, from, key)).toEqual({ kind: "item", key: to });
  });

  it.each([
    ["standup", "ArrowUp"],
    ["lunch", "ArrowDown"],
    ["standup", "ArrowLeft"],
    ["late", "ArrowRight"],
    ["standup", "a"],
  ])("%s with %s stays", (from, key) => {
    expect(navigate(WEEK, from, key)).toEqual({ kind: "none" });
  });

  it("pages the view", () => {
    expect(navigate(WEEK, "standup", "PageDown")).toEqual({ kind: "page", direction: 1 });
    expect(navigate(WEEK, "standup", "PageUp")).toEqual({ kind: "page", direction: -1 });
  });
});

describe("tabStop", () => {
  it("keeps the remembered item, else today's first, else the first", () => {
    expect(tabStop(WEEK, "late", 0)).toBe("late");
    expect(tabStop(WEEK, "gone", 2)).toBe("early");
    expect(tabStop(WEEK, null, 1)).toBe("standup");
    expect(tabStop([[], []], null, 0)).toBeNull();
  });
});

describe("keyEdit", () => {
  const keys = (key: string, shift = false) => ({
    key,
    altKey: true,
    shiftKey: shift,
    metaKey: false,
    ctrlKey: false,
  });
  it.each([
    [
      { start: 600, end: 660 },
      keys("ArrowDown"),
      { dayDelta: 0, start: 615, end: 675, edge: "card" },
    ],
    [
      { start: 600, end: 660 },
      keys("ArrowUp"),
      { dayDelta: 0, start: 585, end: 645, edge: "card" },
    ],
    [
      { start: 600, end: 660 },
      keys("ArrowRight"),
      { dayDelta: 1, start: 600, end: 660, edge: "card" },
    ],
    [
      { start: 600, end: 660 },
      keys("ArrowLeft"),
      { dayDelta: -1, start: 600, end: 660, edge: "card" },
    ],
    [
      { start: 600, end: 660 },
      keys("ArrowDown", true),
      { dayDelta: 0, start: 600, end: 675, edge: "end" },
    ],
    [
      { start: 600, end: 660 },
      keys("ArrowUp", true),
      { dayDelta: 0, start: 600, end: 645, edge: "end" },
    ],
    // Edits that would leave the day or empty the event are refused.
    [{ start: 0, end: 30 }, keys("ArrowUp"), null],
    [{ start: 1410, end: 1440 }, keys("ArrowDown"), null],
    [{ start: 600, end: 615 }, keys("ArrowUp", true), null],
    [{ start: 600, end: 1440 }, keys("ArrowDown", true), null],
    [{ start: 600, end: 660 }, { ...keys("ArrowDown"), ctrlKey: true }, null],
    [{ start: 600, end: 660 }, { ...keys("ArrowDown"), altKey: false }, null],
  ])("%j with %j", (span, e, expected) => {
    expect(keyEdit(span, e)).toEqual(expected);
  });
});

it("creates an hour after the focused item, kept inside the day", () => {
  expect(slotAfter({ end: 600 })).toEqual([600, 660]);
  expect(slotAfter({ end: 1430 })).toEqual([1380, 1440]);
});
