import { describe, expect, it } from "vitest";
import { isBuilt, nextRange, NO_ROWS, rowsIn } from "./rowWindow";

// Ten rows of 40 px but one of 100 px at index 5: edges at 0, 40, … 200, 300, 340, … 460.
const heights = [40, 40, 40, 40, 40, 100, 40, 40, 40, 40];

describe("rowsIn", () => {
  it.each([
    ["the top rows", 0, 80, { start: 0, end: 2 }],
    ["a band starting inside a row", 50, 90, { start: 1, end: 3 }],
    ["a band ending exactly on an edge", 40, 120, { start: 1, end: 3 }],
    ["the tall row alone", 210, 290, { start: 5, end: 6 }],
    ["a band above the list", -500, -10, NO_ROWS],
    ["a band reaching above the list", -500, 10, { start: 0, end: 1 }],
    ["a band below the list", 500, 900, NO_ROWS],
    ["a band reaching below the list", 450, 900, { start: 9, end: 10 }],
    ["a band wider than the list", -1000, 5000, { start: 0, end: 10 }],
    ["an empty band", 100, 100, NO_ROWS],
  ])("%s", (_name, top, bottom, expected) => {
    expect(rowsIn(heights, top, bottom)).toEqual(expected);
  });

  it("has no rows to give in an empty list", () => {
    expect(rowsIn([], 0, 1000)).toEqual(NO_ROWS);
  });
});

describe("nextRange", () => {
  it("keeps the built range while it covers the view and half the margin", () => {
    const built = { start: 0, end: 8 };
    expect(nextRange(built, heights, 40, 120, 80)).toBe(built);
  });

  it("moves to the view and the whole margin once the view nears the edge", () => {
    const built = { start: 0, end: 4 };
    expect(nextRange(built, heights, 140, 200, 80)).toEqual({ start: 1, end: 6 });
  });

  it("answers the same range when the view sits just past the list's last rows", () => {
    // Half the margin reaches no row, the whole margin the last two: asking again
    // must not give a new range each time, or the list rebuilds without end.
    const built = { start: 8, end: 10 };
    expect(nextRange(built, heights, 600, 900, 200)).toBe(built);
  });

  it("lets go of every row once the list is far from the view", () => {
    expect(nextRange({ start: 2, end: 6 }, heights, 2000, 2800, 100)).toEqual(NO_ROWS);
    const none = NO_ROWS;
    expect(nextRange(none, heights, 2000, 2800, 100)).toBe(none);
  });
});

describe("isBuilt", () => {
  const range = { start: 10, end: 20 };
  it.each([
    ["inside the range", 15, -1, -1, true],
    ["just past the range", 20, -1, -1, false],
    ["the first row, for Tab from above", 0, -1, -1, true],
    ["the last row, for Shift-Tab from below", 99, -1, -1, true],
    ["next to the focused row", 53, 50, -1, true],
    ["beyond the focus's reach", 54, 50, -1, false],
    ["the kept row", 70, -1, 70, true],
    ["an ordinary row away from everything", 70, -1, -1, false],
  ])("%s", (_name, i, focused, kept, expected) => {
    expect(isBuilt(i, 100, range, focused, 3, kept)).toBe(expected);
  });
});
