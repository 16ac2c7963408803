import type { CalendarEvent } from "../model";
import { eventInstants } from "../popover/timeText";
import {
  cachedDateFormatter,
  clockFormatter,
  dateInZone,
  type ClockFormat,
  type IsoDate,
  type Locale,
  type Zone,
} from "../time";

/** The day a found event is shown on: its start in the display zone (all-day: its first date). */
export function eventDay(ev: CalendarEvent, zone: Zone): IsoDate {
  if (ev.allDay) return ev.startWall.slice(0, 10);
  const span = eventInstants(ev, zone);
  return span ? dateInZone(zone, span.start) : ev.startWall.slice(0, 10);
}

/**
 * The date and time beside a found event: weekday, month and day, with the
 * year when it is not this year's, then the start time or the all-day word.
 */
export function resultWhen(
  ev: CalendarEvent,
  zone: Zone,
  today: IsoDate,
  clock: ClockFormat,
  locale: Locale,
  allDayWord: string,
): string {
  const day = eventDay(ev, zone);
  const dates = cachedDateFormatter(locale, {
    weekday: "short",
    month: "short",
    day: "numeric",
    ...(day.slice(0, 4) !== today.slice(0, 4) ? { year: "numeric" } : {}),
    timeZone: "UTC",
  });
  const date = dates.format(new Date(`${day}T00:00:00Z`));
  const span = ev.allDay ? undefined : eventInstants(ev, zone);
  if (!span) return `${date} · ${allDayWord}`;
  return `${date} · ${clockFormatter(clock, locale, zone).format(new Date(span.start))}`;
}
