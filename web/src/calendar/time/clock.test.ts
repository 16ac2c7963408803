import { describe, expect, it } from "vitest";
import {
  clockFormatter,
  clockInZone,
  formatClock,
  formatClockRange,
  hourLabel,
  rangeSeparator,
  weekdayShort,
  weekRangeLabel,
  type ClockFormat,
  type Locale,
} from "./index";

describe("clock texts", () => {
  it.each<[number, ClockFormat, Locale, string]>([
    [0, "12h", "en", "12 AM"],
    [750, "12h", "en", "12:30 PM"],
    [720, "12h", "en", "12 PM"],
    [545, "12h", "en", "9:05 AM"],
    [1439, "12h", "en", "11:59 PM"],
    [1440, "12h", "en", "12 AM"], // end of day reads as midnight
    [0, "12h", "ja", "午前0時"],
    [720, "12h", "ja", "午後0時"],
    [570, "12h", "ja", "午前9:30"],
    [1335, "12h", "ja", "午後10:15"],
    [0, "24h", "en", "00:00"],
    [545, "24h", "ja", "09:05"],
    [1439, "24h", "en", "23:59"],
    [1500, "24h", "en", "01:00"],
    [-60, "24h", "en", "23:00"],
  ])("formatClock(%i, %s, %s) is %s", (minutes, format, locale, want) => {
    expect(formatClock(minutes, format, locale)).toBe(want);
  });

  it.each<[number, number, ClockFormat, Locale, string]>([
    [540, 600, "12h", "en", "9–10AM"],
    [570, 615, "12h", "en", "9:30–10:15AM"],
    [660, 780, "12h", "en", "11AM–1PM"],
    [690, 750, "12h", "en", "11:30AM–12:30PM"],
    [1320, 1440, "12h", "en", "10PM–12AM"],
    [540, 600, "12h", "ja", "午前9時〜10時"],
    [570, 600, "12h", "ja", "午前9:30〜10:00"],
    [660, 780, "12h", "ja", "午前11時〜午後1時"],
    [780, 870, "12h", "ja", "午後1:00〜2:30"],
    [540, 600, "24h", "en", "09:00–10:00"],
    [540, 600, "24h", "ja", "09:00〜10:00"],
  ])("formatClockRange(%i, %i, %s, %s) is %s", (start, end, format, locale, want) => {
    expect(formatClockRange(start, end, format, locale)).toBe(want);
  });

  it.each<[number, ClockFormat, Locale, string]>([
    [0, "12h", "en", ""],
    [0, "24h", "ja", ""],
    [12, "12h", "en", "Noon"],
    [12, "12h", "ja", "正午"],
    [12, "24h", "en", "12:00"],
    [13, "12h", "en", "1 PM"],
    [13, "12h", "ja", "午後1時"],
    [7, "24h", "en", "07:00"],
  ])("hourLabel(%i, %s, %s) is %j", (hour, format, locale, want) => {
    expect(hourLabel(hour, format, locale)).toBe(want);
  });

  it("separates ranges by locale", () => {
    expect(rangeSeparator("ja")).toBe("〜");
    expect(rangeSeparator("en")).toBe(" – ");
  });

  it("prints an instant's local clock", () => {
    expect(clockInZone("2026-07-01T03:30:00Z", "Asia/Kolkata", "12h", "en")).toBe("9 AM");
    expect(clockInZone("2026-07-01T03:30:00Z", "Asia/Tokyo", "24h", "ja")).toBe("12:30");
  });

  it("keeps one platform formatter per locale and options, in the zone asked for", () => {
    const a = clockFormatter("24h", "en", "Asia/Tokyo");
    expect(clockFormatter("24h", "en", "Asia/Tokyo")).toBe(a);
    expect(clockFormatter("24h", "en", "Europe/London")).not.toBe(a);
    const at = new Date("2026-07-01T00:05:00Z");
    expect(a.format(at)).toBe("09:05");
    expect(clockFormatter("24h", "ja", "UTC").format(at)).toBe("00:05");
    expect(clockFormatter("12h", "en", "Asia/Tokyo").format(at)).toMatch(/^9:05\sAM$/);
    expect(clockFormatter("12h", "ja", "Asia/Tokyo").format(at)).toBe("午前9:05");
  });

  it.each<[string, Locale, string]>([
    ["2025-12-01", "en", "Dec 1 – 7"],
    ["2026-11-30", "en", "Nov 30 – Dec 6"],
    ["2026-12-28", "en", "Dec 28 – Jan 3"],
    ["2025-12-01", "ja", "12月1日〜7日"],
    ["2026-11-30", "ja", "11月30日〜12月6日"],
  ])("weekRangeLabel(%s, %s) is %s", (start, locale, want) => {
    expect(weekRangeLabel(start, locale)).toBe(want);
  });

  it("asks the lookup for the date's short weekday", () => {
    const names = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"];
    const t = (key: string, i?: string | number) =>
      key === "weekday.short" && typeof i === "number" ? names[i] : undefined;
    expect(weekdayShort(t, "2026-02-15")).toBe("Sun");
    expect(weekdayShort(t, "2026-02-09")).toBe("Mon");
  });
});
