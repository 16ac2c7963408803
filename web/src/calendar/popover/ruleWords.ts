import type { Translator } from "../../lang";
import type { Locale } from "../time";

export type RuleUnit = "day" | "week" | "month" | "year";

const UNITS: Readonly<Record<string, RuleUnit>> = {
  DAILY: "day",
  WEEKLY: "week",
  MONTHLY: "month",
  YEARLY: "year",
};
const DAY_INDEX: Readonly<Record<string, number>> = {
  MO: 0,
  TU: 1,
  WE: 2,
  TH: 3,
  FR: 4,
  SA: 5,
  SU: 6,
};

/** Long weekday names, Monday first, in the interface language. */
function weekdayNames(locale: Locale): string[] {
  const format = new Intl.DateTimeFormat(locale, { weekday: "long", timeZone: "UTC" });
  // 2024-01-01 was a Monday.
  return Array.from({ length: 7 }, (_, i) => format.format(Date.UTC(2024, 0, 1 + i)));
}

/**
 * A repeating series' rule in words: "Every 2 weeks on Tuesday and Thursday,
 * 13 times". Null when the lines hold no rule this can say (the popover then
 * shows none).
 */
export function ruleInWords(
  lines: readonly string[] | null | undefined,
  locale: Locale,
  t: Translator,
): string | null {
  const line = (lines ?? []).find((l) => l.toUpperCase().startsWith("RRULE:"));
  if (!line) return null;
  const parts = new Map(
    line
      .slice(6)
      .split(";")
      .map((p) => p.split("=") as [string, string])
      .map(([k, v]) => [k.toUpperCase(), v ?? ""]),
  );
  const unit = UNITS[parts.get("FREQ")?.toUpperCase() ?? ""];
  if (!unit) return null;
  const interval = Number(parts.get("INTERVAL") ?? "1");
  if (!Number.isInteger(interval) || interval < 1) return null;
  let text = t("series.every", interval, unit);

  const names = weekdayNames(locale);
  const days = (parts.get("BYDAY") ?? "")
    .split(",")
    .map((d) => DAY_INDEX[d.trim().slice(-2).toUpperCase()])
    .filter((i): i is number => i !== undefined);
  if (unit === "week" && days.length > 0) {
    const list = new Intl.ListFormat(locale, { type: "conjunction" });
    text += t("series.onDays", list.format([...new Set(days)].sort().map((i) => names[i])));
  }

  const count = Number(parts.get("COUNT"));
  const until = /^(\d{4})(\d{2})(\d{2})/.exec(parts.get("UNTIL") ?? "");
  if (Number.isInteger(count) && count > 0) text += t("series.times", count);
  else if (until) {
    const date = new Intl.DateTimeFormat(locale, {
      dateStyle: "medium",
      timeZone: "UTC",
    }).format(Date.UTC(Number(until[1]), Number(until[2]) - 1, Number(until[3])));
    text += t("series.until", date);
  }
  return text;
}
