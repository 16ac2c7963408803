import { addDays, weekdayIndex } from "./dates";
import { cachedDateFormatter } from "./formatterCache";
import { minutesInZone } from "./zoned";
import {
  pad2,
  parseDate,
  parseZone,
  requireFinite,
  requireInteger,
  type ClockFormat,
  type Instant,
  type IsoDate,
  type Locale,
  type Zone,
} from "./values";

function timeOfDay(minutes: number): { h: number; mm: number } {
  const m = Math.floor(requireFinite(minutes, "minutes"));
  const h = ((Math.floor(m / 60) % 24) + 24) % 24;
  const mm = ((m % 60) + 60) % 60;
  return { h, mm };
}

const jaMarker = (h: number) => (h < 12 ? "午前" : "午後");
const enMarker = (h: number) => (h < 12 ? "AM" : "PM");
const enHour = (h: number) => (h % 12 === 0 ? 12 : h % 12);

export function formatClock(minutes: number, format: ClockFormat, locale: Locale): string {
  const { h, mm } = timeOfDay(minutes);
  if (format === "24h") return `${pad2(h)}:${pad2(mm)}`;
  if (locale === "ja") return `${jaMarker(h)}${h % 12}${mm === 0 ? "時" : `:${pad2(mm)}`}`;
  return `${enHour(h)}${mm === 0 ? "" : `:${pad2(mm)}`} ${enMarker(h)}`;
}

export function rangeSeparator(locale: Locale): string {
  return locale === "ja" ? "〜" : " – ";
}

export function formatClockRange(
  start: number,
  end: number,
  format: ClockFormat,
  locale: Locale,
): string {
  if (format === "24h") {
    return `${formatClock(start, format, locale)}${locale === "ja" ? "〜" : "–"}${formatClock(end, format, locale)}`;
  }
  const s = timeOfDay(start);
  const e = timeOfDay(end);
  if (locale === "ja") {
    const onHour = s.mm === 0 && e.mm === 0;
    const body = (t: { h: number; mm: number }) =>
      onHour ? `${t.h % 12}時` : `${t.h % 12}:${pad2(t.mm)}`;
    const endMarker = jaMarker(e.h) === jaMarker(s.h) ? "" : jaMarker(e.h);
    return `${jaMarker(s.h)}${body(s)}〜${endMarker}${body(e)}`;
  }
  const body = (t: { h: number; mm: number }) =>
    `${enHour(t.h)}${t.mm === 0 ? "" : `:${pad2(t.mm)}`}`;
  const startText = enMarker(s.h) === enMarker(e.h) ? body(s) : `${body(s)}${enMarker(s.h)}`;
  return `${startText}–${body(e)}${enMarker(e.h)}`;
}

/** Hour-gutter text; the top line (hour 0) carries none. */
export function hourLabel(hour: number, format: ClockFormat, locale: Locale): string {
  requireInteger(hour, "hour");
  if (hour === 0) return "";
  if (hour === 12 && format === "12h") return locale === "ja" ? "正午" : "Noon";
  return formatClock(hour * 60, format, locale);
}

/** Platform formatter of hour and minute in a zone, for printing instants. */
export function clockFormatter(
  format: ClockFormat,
  locale: Locale,
  zone: Zone,
): Intl.DateTimeFormat {
  const timeZone = parseZone(zone);
  return cachedDateFormatter(
    locale,
    format === "24h"
      ? { hour: "2-digit", minute: "2-digit", hourCycle: "h23", timeZone }
      : { hour: "numeric", minute: "2-digit", hour12: true, timeZone },
  );
}

export function clockInZone(
  instant: Instant,
  zone: Zone,
  format: ClockFormat,
  locale: Locale,
): string {
  return formatClock(minutesInZone(instant, zone), format, locale);
}

/** A localization lookup: a key plus positional arguments to a text. */
export type Lookup = (key: string, ...args: (string | number)[]) => string | undefined;

export function weekdayShort(t: Lookup, date: IsoDate): string {
  return t("weekday.short", weekdayIndex(date)) ?? "";
}

function utcDate(date: IsoDate): Date {
  const d = parseDate(date);
  const js = new Date(0);
  js.setUTCFullYear(d.year, d.month - 1, d.day);
  return js;
}

/** "Dec 1 – 7", or "Nov 30 – Dec 6" across a month boundary; "12月1日〜7日" in Japanese. */
export function weekRangeLabel(weekStart: IsoDate, locale: Locale): string {
  // Formatted in UTC so the date never shifts with the machine's zone.
  const fmt = cachedDateFormatter(locale, { month: "short", day: "numeric", timeZone: "UTC" });
  const sunday = addDays(weekStart, 6);
  const tail =
    sunday.slice(0, 7) === weekStart.slice(0, 7)
      ? `${Number(sunday.slice(8))}${locale === "ja" ? "日" : ""}`
      : fmt.format(utcDate(sunday));
  return `${fmt.format(utcDate(weekStart))}${rangeSeparator(locale)}${tail}`;
}
