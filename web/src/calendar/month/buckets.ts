import type { CalendarEvent } from "../model";
import {
  addDays,
  allDayIndices,
  dateInZone,
  weekdayIndex,
  type Instant,
  type IsoDate,
  type Zone,
} from "../time";
import { rangeSplitter } from "../grid/rangeSegments";

export const MONTH_DAYS = 42;
export const MAX_CHIPS = 3;

export interface MonthEntry {
  event: CalendarEvent;
  /** Minutes of day of the entry's start on that day; −1 for all-day entries. */
  start: number;
}

/** For each of the 42 days from `gridStart`, the entries shown in its cell, all-day first. */
export function monthBuckets(
  events: readonly CalendarEvent[],
  gridStart: IsoDate,
  zone: Zone,
): MonthEntry[][] {
  const buckets: MonthEntry[][] = Array.from({ length: MONTH_DAYS }, () => []);
  const split = rangeSplitter(gridStart, MONTH_DAYS, zone);
  for (const event of events) {
    try {
      if (event.allDay) {
        for (const i of allDayIndices(event.startWall, event.endWall, gridStart, MONTH_DAYS)) {
          buckets[i].push({ event, start: -1 });
        }
      } else if (event.startUtc && event.endUtc) {
        const segments = split(event.startUtc, event.endUtc);
        for (const s of segments) buckets[s.dayIndex].push({ event, start: s.startMinutes });
      }
    } catch {
      // A malformed record is left out rather than breaking the month.
    }
  }
  // Array.prototype.sort is stable, so equal starts keep the list order.
  for (const bucket of buckets) bucket.sort((a, b) => a.start - b.start);
  return buckets;
}

/** Completions per date of the display zone. */
export function completionCounts(
  completions: readonly { at: Instant }[],
  zone: Zone,
): Map<IsoDate, number> {
  const counts = new Map<IsoDate, number>();
  for (const c of completions) {
    try {
      const date = dateInZone(zone, c.at);
      counts.set(date, (counts.get(date) ?? 0) + 1);
    } catch {
      // An unreadable instant counts nowhere.
    }
  }
  return counts;
}

/** Class of a day in a year-view month: neighbours' days are kept in place but hidden. */
export function yearDayClass(date: IsoDate, month: IsoDate, today: IsoDate): string {
  const inMonth = date.slice(0, 7) === month.slice(0, 7);
  return "year-day" + (inMonth ? "" : " outside") + (inMonth && date === today ? " today" : "");
}

/** Classes of a day in the sidebar's mini-month. */
export function miniDayClass(
  date: IsoDate,
  shownMonth: IsoDate,
  today: IsoDate,
  anchor: IsoDate,
): string {
  const weekStart = addDays(anchor, -weekdayIndex(anchor));
  const inWeek = date >= weekStart && date <= addDays(weekStart, 6);
  return (
    "mini-day" +
    (date.slice(0, 7) === shownMonth.slice(0, 7) ? "" : " outside") +
    (weekdayIndex(date) >= 5 ? " weekend" : "") +
    (date === today ? " today" : "") +
    (inWeek ? " in-week" : "")
  );
}

/** Class of a month cell. */
export function monthCellClass(date: IsoDate, shownMonth: IsoDate, today: IsoDate): string {
  return (
    "month-cell" +
    (date.slice(0, 7) === shownMonth.slice(0, 7) ? "" : " outside") +
    (date < today ? " is-past" : "")
  );
}
