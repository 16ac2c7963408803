// The popover's time row: the event's span as one line in a given zone.
import type { CalendarEvent } from "../model";
import {
  addDays,
  cachedDateFormatter,
  clockFormatter,
  dateInZone,
  dayPhase,
  minutesInZone,
  rangeSeparator,
  solarDayForZone,
  zonedFromWall,
  type ClockFormat,
  type DayPhase,
  type Instant,
  type IsoDate,
  type Locale,
  type Zone,
} from "../time";

function dateFormatter(locale: Locale, timeZone: string): Intl.DateTimeFormat {
  return cachedDateFormatter(locale, {
    weekday: "short",
    month: "short",
    day: "numeric",
    timeZone,
  });
}

/** A calendar date as short weekday, month and day; read in UTC so it never shifts. */
export function shortDate(date: IsoDate, locale: Locale): string {
  return dateFormatter(locale, "UTC").format(new Date(`${date}T00:00:00Z`));
}

export function allDayText(
  ev: Pick<CalendarEvent, "startWall" | "endWall">,
  locale: Locale,
  allDayWord: string,
): string {
  const first = ev.startWall.slice(0, 10);
  const last = addDays(ev.endWall.slice(0, 10), -1);
  const dates =
    last <= first
      ? shortDate(first, locale)
      : `${shortDate(first, locale)}${rangeSeparator(locale)}${shortDate(last, locale)}`;
  return `${dates} · ${allDayWord}`;
}

/** The event's start and end instants; a record without them is read from its walls. */
export function eventInstants(
  ev: Pick<CalendarEvent, "startWall" | "endWall" | "startUtc" | "endUtc" | "startTz" | "endTz">,
  fallbackZone: Zone,
): { start: Instant; end: Instant } | undefined {
  try {
    const start = ev.startUtc ?? zonedFromWall(ev.startWall, ev.startTz ?? fallbackZone).utc;
    const end = ev.endUtc ?? zonedFromWall(ev.endWall, ev.endTz ?? ev.startTz ?? fallbackZone).utc;
    return { start, end };
  } catch {
    return undefined;
  }
}

export function timedText(
  span: { start: Instant; end: Instant },
  zone: Zone,
  format: ClockFormat,
  locale: Locale,
): string {
  const dates = dateFormatter(locale, zone);
  const clock = clockFormatter(format, locale, zone);
  const startDate = dates.format(new Date(span.start));
  const endDate = dates.format(new Date(span.end));
  const startTime = clock.format(new Date(span.start));
  const endTime = clock.format(new Date(span.end));
  const sep = rangeSeparator(locale);
  return startDate === endDate
    ? `${startDate} · ${startTime}${sep}${endTime}`
    : `${startDate} ${startTime}${sep}${endDate} ${endTime}`;
}

/** The tint of a zone's row: the part of the day the event starts in there. */
export function startPhase(start: Instant | undefined, zone: Zone): DayPhase {
  if (start === undefined) return "day";
  try {
    return dayPhase(minutesInZone(start, zone), solarDayForZone(zone, dateInZone(zone, start)));
  } catch {
    return "day";
  }
}
