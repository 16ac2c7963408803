import type { Temporal } from "temporal-polyfill";
import { epochDay } from "./epochDay";
import {
  inZone,
  parseDate,
  parseInstant,
  requireInteger,
  type Instant,
  type IsoDate,
  type Zone,
} from "./values";

export interface DaySegment {
  /** 0-based index of the day within the range. */
  dayIndex: number;
  /** Wall-clock minutes of day, end exclusive. */
  startMinutes: number;
  endMinutes: number;
}

// A day starts at midnight, or where a transition skips midnight within its
// first hours; later times cannot be a start of day and skip the costly lookup.
function isDayStart(t: Temporal.ZonedDateTime): boolean {
  return t.hour < 3 && t.epochNanoseconds === t.startOfDay().epochNanoseconds;
}

function requireDayCount(days: number): number {
  requireInteger(days, "day count");
  if (days < 0) throw new RangeError(`day count must not be negative, got ${days}`);
  return days;
}

/**
 * Cuts a timed interval into per-day segments of a range in a zone. Days are
 * bounded by the zone's starts of day, so 23- and 25-hour days are honoured;
 * an interval ending exactly at a day's beginning does not touch that day.
 * Minutes are wall-clock minutes, not elapsed ones.
 */
export function splitAcrossDays(
  start: { utc: Instant },
  end: { utc: Instant },
  rangeStart: IsoDate,
  zone: Zone,
  days = 7,
): DaySegment[] {
  requireDayCount(days);
  const zs = inZone(parseInstant(start.utc), zone);
  const ze = inZone(parseInstant(end.utc), zs.timeZoneId);
  if (ze.epochNanoseconds < zs.epochNanoseconds) {
    throw new RangeError(`interval ends (${end.utc}) before it starts (${start.utc})`);
  }
  const first = epochDay(parseDate(rangeStart));
  const startDay = epochDay(zs.toPlainDate()) - first;
  let endDay = epochDay(ze.toPlainDate()) - first;
  const startsAtDayStart = isDayStart(zs);
  const endsAtDayStart = isDayStart(ze);
  // Ending exactly at a day's beginning leaves that day untouched; the day before runs to 1440.
  if (endsAtDayStart) endDay -= 1;

  const segments: DaySegment[] = [];
  const from = Math.max(0, startDay);
  const to = Math.min(days - 1, endDay);
  for (let dayIndex = from; dayIndex <= to; dayIndex++) {
    const startMinutes = dayIndex === startDay && !startsAtDayStart ? zs.hour * 60 + zs.minute : 0;
    let endMinutes = dayIndex === endDay && !endsAtDayStart ? ze.hour * 60 + ze.minute : 1440;
    if (endMinutes < startMinutes) {
      // Only in an autumn fold can the end's wall clock read earlier than the start's;
      // fall back to the elapsed time so the segment never runs backwards.
      const elapsed = Number((ze.epochNanoseconds - zs.epochNanoseconds) / 60_000_000_000n);
      endMinutes = Math.min(1440, startMinutes + elapsed);
    }
    segments.push({ dayIndex, startMinutes, endMinutes });
  }
  return segments;
}

/** Indices of the range days covered by an all-day span whose end date is exclusive. */
export function allDayIndices(
  startDate: IsoDate,
  endDate: IsoDate,
  rangeStart: IsoDate,
  days = 7,
): number[] {
  requireDayCount(days);
  const first = epochDay(parseDate(rangeStart));
  const from = Math.max(0, epochDay(parseDate(startDate)) - first);
  const to = Math.min(days, epochDay(parseDate(endDate)) - first);
  const indices: number[] = [];
  for (let f = from; f < to; f++) indices.push(f);
  return indices;
}
