import { describe, expect, it } from "vitest";
import {
  addDays,
  addMonths,
  isoWeekNumber,
  isValidDate,
  monthGridDates,
  monthStartOf,
  weekDates,
  weekdayIndex,
  weekStartOf,
} from "./index";

describe("date arithmetic", () => {
  it.each([
    ["2026-01-31", 1, "2026-02-28"],
    ["2024-01-31", 1, "2024-02-29"],
    ["2026-03-31", -1, "2026-02-28"],
    ["2026-05-31", 1, "2026-06-30"],
    ["2026-12-15", 1, "2027-01-15"],
    ["2026-01-15", -13, "2024-12-15"],
    ["2024-02-29", 12, "2025-02-28"],
  ])("addMonths(%s, %i) = %s, clamping to the month's last day", (date, n, want) => {
    expect(addMonths(date, n)).toBe(want);
  });

  it.each([
    ["2026-12-31", 1, "2027-01-01"],
    ["2024-03-01", -1, "2024-02-29"],
    ["2026-03-07", 1, "2026-03-08"], // the US spring-forward date: plain dates know no zones
    ["2026-01-10", -10, "2025-12-31"],
  ])("addDays(%s, %i) = %s", (date, n, want) => {
    expect(addDays(date, n)).toBe(want);
  });

  it.each([
    ["2021-01-03", 53], // Sunday still in the last week of 2020
    ["2021-01-04", 1],
    ["2024-12-30", 1], // Monday already in week 1 of 2025
    ["2025-12-28", 52],
    ["2025-12-29", 1],
    ["2026-12-31", 53],
    ["2027-01-03", 53],
    ["2027-01-04", 1],
    ["2026-06-15", 25],
  ])("ISO week of %s is %i", (date, week) => {
    expect(isoWeekNumber(date)).toBe(week);
  });

  it("runs weeks Monday to Sunday", () => {
    expect(weekStartOf("2026-02-15")).toBe("2026-02-09"); // Sunday
    expect(weekStartOf("2026-02-09")).toBe("2026-02-09");
    expect(weekDates("2026-01-01")).toEqual([
      "2025-12-29",
      "2025-12-30",
      "2025-12-31",
      "2026-01-01",
      "2026-01-02",
      "2026-01-03",
      "2026-01-04",
    ]);
    expect([weekdayIndex("2026-02-09"), weekdayIndex("2026-02-15")]).toEqual([0, 6]);
  });

  it("lays a month grid out as 42 days from the Monday before the first", () => {
    const grid = monthGridDates("2026-02-14");
    expect(grid).toHaveLength(42);
    expect(grid[0]).toBe("2026-01-26");
    expect(grid[41]).toBe("2026-03-08");
    expect(monthGridDates("2026-06-30")[0]).toBe("2026-06-01"); // June 2026 starts on a Monday
    expect(monthStartOf("2026-02-28")).toBe("2026-02-01");
  });

  it.each([
    ["2026-02-28", true],
    ["2024-02-29", true],
    ["0000-01-01", true],
    ["2026-02-29", false],
    ["2026-13-01", false],
    ["2026-00-10", false],
    ["2026-1-01", false],
    ["20260101", false],
    ["2026-01-01T00:00", false],
    [" 2026-01-01", false],
    ["+002026-01-01", false],
    ["", false],
    [null, false],
    [20260101, false],
  ])("isValidDate(%j) is %s", (text, ok) => {
    expect(isValidDate(text)).toBe(ok);
  });
});
