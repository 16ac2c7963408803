import {
  addDays,
  splitAcrossDays,
  zonedFromWall,
  type DaySegment,
  type Instant,
  type IsoDate,
  type Zone,
} from "../time";

const DAY_MS = 86_400_000;

/**
 * Splits many intervals over one range. When every day of the range is 24 hours
 * long in the zone (no offset change), wall minutes are elapsed minutes from the
 * day's start and plain arithmetic gives the same segments as `splitAcrossDays`
 * without a date-library call per interval; otherwise each interval goes through
 * `splitAcrossDays`.
 */
export function rangeSplitter(
  rangeStart: IsoDate,
  days: number,
  zone: Zone,
): (start: Instant, end: Instant) => DaySegment[] {
  const slow = (start: Instant, end: Instant) =>
    splitAcrossDays({ utc: start }, { utc: end }, rangeStart, zone, days);
  let first: number;
  try {
    first = Date.parse(zonedFromWall(`${rangeStart}T00:00:00`, zone).utc);
    const last = Date.parse(zonedFromWall(`${addDays(rangeStart, days)}T00:00:00`, zone).utc);
    // A day before or after the range may still differ; intervals reaching outside
    // are clipped to the range, so only the range's own days matter.
    if (last - first !== days * DAY_MS || !Number.isFinite(first)) return slow;
  } catch {
    return slow;
  }
  return (start, end) => {
    const s = Date.parse(start);
    const e = Date.parse(end);
    if (
      !Number.isFinite(s) ||
      !Number.isFinite(e) ||
      !isPlainInstant(start) ||
      !isPlainInstant(end)
    )
      return slow(start, end);
    if (e < s) throw new RangeError(`interval ends (${end}) before it starts (${start})`);
    const startDay = Math.floor((s - first) / DAY_MS);
    const startsAtDayStart = (s - first) % DAY_MS === 0;
    let endDay = Math.floor((e - first) / DAY_MS);
    const endsAtDayStart = (e - first) % DAY_MS === 0;
    if (endsAtDayStart) endDay -= 1;
    const out: DaySegment[] = [];
    const from = Math.max(0, startDay);
    const to = Math.min(days - 1, endDay);
    for (let dayIndex = from; dayIndex <= to; dayIndex++) {
      const startMinutes =
        dayIndex === startDay && !startsAtDayStart
          ? Math.floor((s - first - dayIndex * DAY_MS) / 60_000)
          : 0;
      const endMinutes =
        dayIndex === endDay && !endsAtDayStart
          ? Math.floor((e - first - dayIndex * DAY_MS) / 60_000)
          : 1440;
      out.push({ dayIndex, startMinutes, endMinutes });
    }
    return out;
  };
}

// Instants as the service sends them; anything else takes the careful path,
// which validates and reports it.
const INSTANT = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2}(\.\d{1,9})?)?Z$/;
function isPlainInstant(text: string): boolean {
  return INSTANT.test(text);
}
