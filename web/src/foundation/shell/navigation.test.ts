import { describe, expect, test } from "vitest";
import { viewRange, type ViewKind } from "../../calendar/time";
import { keyboardDraft, keyboardDraftStart, titleDate, todayChip, viewTitle } from "./navigation";

describe("view title", () => {
  test.each([
    ["week", "2026-04-29", "2026-04-30", "April 2026"], // Wednesday: the title names Thursday's month
    ["week", "2025-04-28", "2025-05-01", "May 2025"], // 28 April to 4 May is titled with May
    ["month", "2026-02-15", "2026-02-16", "February 2026"],
    ["3days", "2026-03-30", "2026-03-31", "March 2026"],
    ["day", "2026-03-02", "2026-03-02", "March 2, 2026"],
    ["year", "2026-07-09", "2026-07-09", "2026"],
  ] as const)("%s at %s", (view, anchor, date, title) => {
    const d = titleDate(view, anchor, viewRange(view, anchor));
    expect(d).toBe(date);
    expect(viewTitle(view, d, "en")).toBe(title);
  });

  test("Japanese day titles carry the weekday", () => {
    expect(viewTitle("day", "2026-03-02", "ja")).toContain("月");
  });
});

describe("today chip", () => {
  test.each([
    ["week", "2026-03-04", "2026-03-02", null],
    ["week", "2026-03-04", "2026-03-09", "after"],
    ["week", "2026-03-04", "2026-03-01", "before"],
    ["day", "2026-03-04", "2026-03-04", null],
    ["year", "2027-06-01", "2026-12-31", "before"],
    ["year", "2026-06-01", "2026-12-31", null],
  ] as [ViewKind, string, string, string | null][])(
    "%s at %s, today %s -> %s",
    (view, anchor, today, chip) => {
      expect(todayChip(view, anchor, viewRange(view, anchor), today)).toBe(chip);
    },
  );
});

test.each([
  [10 * 60 + 10, "2026-03-02", 10 * 60 + 30],
  [10 * 60 + 30, "2026-03-02", 10 * 60 + 30],
  [0, "2026-03-02", 0],
  [23 * 60 + 29, "2026-03-02", 23 * 60 + 30],
  [23 * 60 + 45, "2026-03-03", 9 * 60],
])("a keyboard draft at minute %i starts %s at minute %i", (now, date, minutes) => {
  expect(keyboardDraftStart("2026-03-02", now)).toEqual({ date, minutes });
});

test.each([15, 45, 120])(
  "a keyboard draft lasts the default event length of %i minutes",
  (length) => {
    expect(
      keyboardDraft("2026-03-02", 10 * 60 + 10, "cal_a", { defaultEventMinutes: length }),
    ).toEqual({
      calendarId: "cal_a",
      date: "2026-03-02",
      minutes: 10 * 60 + 30,
      durationMinutes: length,
    });
  },
);
