// Repeat presets and the RRULE line sent when an event is created.
import type { Translator } from "../../lang";
import { weekdayIndex, zonedFromWall, type IsoDate, type Zone } from "../time";
import type { RepeatRule, Weekday } from "./draft";

export const WEEKDAYS: readonly Weekday[] = ["MO", "TU", "WE", "TH", "FR", "SA", "SU"];
const WORKWEEK: readonly Weekday[] = ["MO", "TU", "WE", "TH", "FR"];

export type RepeatPreset = "daily" | "weekly" | "monthly" | "yearly" | "weekday";
export const REPEAT_PRESETS: readonly RepeatPreset[] = [
  "daily",
  "weekly",
  "monthly",
  "yearly",
  "weekday",
];

export function weekdayOf(date: IsoDate): Weekday {
  return WEEKDAYS[weekdayIndex(date)] as Weekday;
}

/** Which occurrence of its weekday the date is in its month: 1 to 5. */
export function nthWeekdayOf(date: IsoDate): number {
  return Math.ceil(Number(date.slice(8, 10)) / 7);
}

export function presetRule(preset: RepeatPreset, start: IsoDate): RepeatRule {
  const rule = { interval: 1, byDay: [] as Weekday[], monthlyNthWeekday: false };
  switch (preset) {
    case "daily":
      return { ...rule, freq: "daily" };
    case "weekly":
      return { ...rule, freq: "weekly", byDay: [weekdayOf(start)] };
    case "monthly":
      return { ...rule, freq: "monthly", monthlyNthWeekday: true };
    case "yearly":
      return { ...rule, freq: "yearly" };
    case "weekday":
      return { ...rule, freq: "weekly", byDay: [...WORKWEEK] };
  }
}

export function isWorkweekRule(rule: RepeatRule): boolean {
  return (
    rule.freq === "weekly" &&
    rule.byDay.length === WORKWEEK.length &&
    WORKWEEK.every((d) => rule.byDay.includes(d))
  );
}

/** The label of a preset for the start date, in the user's language. */
export function presetLabel(preset: RepeatPreset, start: IsoDate, t: Translator): string {
  const weekday = t("weekday.long", weekdayIndex(start));
  switch (preset) {
    case "daily":
      return t("recur.daily");
    case "weekly":
      return t("recur.weeklyOn", weekday);
    case "monthly":
      return t("recur.monthlyOn", nthWeekdayOf(start), weekday);
    case "yearly":
      return t("recur.annuallyOn", Number(start.slice(5, 7)), Number(start.slice(8, 10)));
    case "weekday":
      return t("recur.weekday");
  }
}

/** The preset a rule reads as for the start date, or none when it is custom. */
export function presetOf(rule: RepeatRule, start: IsoDate): RepeatPreset | undefined {
  if (rule.count !== undefined || rule.until !== undefined || rule.interval !== 1) return undefined;
  if (isWorkweekRule(rule)) return "weekday";
  return REPEAT_PRESETS.find((preset) => {
    const p = presetRule(preset, start);
    return (
      p.freq === rule.freq &&
      p.monthlyNthWeekday === rule.monthlyNthWeekday &&
      (rule.freq !== "weekly" || (rule.byDay.length === 1 && rule.byDay[0] === p.byDay[0]))
    );
  });
}

/** The one RRULE line of a create request. */
export function recurrenceLine(
  rule: RepeatRule,
  start: IsoDate,
  tz: Zone,
  allDay: boolean,
): string {
  const parts = [`FREQ=${rule.freq.toUpperCase()}`];
  if (rule.interval > 1) parts.push(`INTERVAL=${rule.interval}`);
  if (rule.freq === "weekly") {
    parts.push(`BYDAY=${(rule.byDay.length > 0 ? rule.byDay : [weekdayOf(start)]).join(",")}`);
  } else if (rule.freq === "monthly" && rule.monthlyNthWeekday) {
    parts.push(`BYDAY=${nthWeekdayOf(start)}${weekdayOf(start)}`);
  }
  if (rule.count !== undefined) {
    parts.push(`COUNT=${rule.count}`);
  } else if (rule.until !== undefined) {
    parts.push(`UNTIL=${untilValue(rule.until, tz, allDay)}`);
  }
  return `RRULE:${parts.join(";")}`;
}

/** All-day: the date; timed: the last second of that day in the zone, as a UTC instant. */
function untilValue(until: IsoDate, tz: Zone, allDay: boolean): string {
  if (allDay) return until.replace(/-/g, "");
  const utc = zonedFromWall(`${until}T23:59:59`, tz).utc;
  return utc.replace(/\.\d+/, "").replace(/[-:]/g, "");
}
