// The form's time field: its one-line summary, the duration, the zone menu and
// the same span read in every zone the user follows.
import {
  clockFormatter,
  convertToZones,
  dayPhase,
  solarDayForZone,
  zonedFromWall,
  type ClockFormat,
  type DayPhase,
  type IsoDate,
  type Locale,
  type Zone,
} from "../time";
import { shortDate } from "../popover/timeText";
import type { EventDraft } from "./draft";

function minutesOf(time: string): number {
  return Number(time.slice(0, 2)) * 60 + Number(time.slice(3, 5));
}

/** A wall time as the clock format prints it (formatted in UTC, so nothing shifts). */
function wallTime(date: IsoDate, time: string, format: ClockFormat, locale: Locale): string {
  return clockFormatter(format, locale, "UTC").format(new Date(`${date}T${time}:00Z`));
}

export function timeSummary(d: EventDraft, format: ClockFormat, locale: Locale): string {
  try {
    const start = shortDate(d.startDate, locale);
    const end = shortDate(d.endDate, locale);
    if (d.allDay) return d.endDate > d.startDate ? `${start} – ${end}` : start;
    const from = wallTime(d.startDate, d.startTime, format, locale);
    const to = wallTime(d.endDate, d.endTime, format, locale);
    return d.endDate === d.startDate
      ? `${start} · ${from} – ${to}`
      : `${start} ${from} → ${end} ${to}`;
  } catch {
    return "";
  }
}

/** "1h 30m", "2h", "45m"; nothing when the end is not after the start or the input is invalid. */
export function durationText(d: EventDraft): string {
  if (d.allDay) return "";
  let minutes: number;
  try {
    const start = Date.parse(`${d.startDate}T${d.startTime}:00Z`);
    const end = Date.parse(`${d.endDate}T${d.endTime}:00Z`);
    minutes = (end - start) / 60_000;
  } catch {
    return "";
  }
  if (!Number.isFinite(minutes) || minutes <= 0) return "";
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  return [h ? `${h}h` : "", m ? `${m}m` : ""].filter(Boolean).join(" ");
}

/** Zones without repeats, in the order given. */
export function uniqueZones(zones: readonly (Zone | undefined | null)[]): Zone[] {
  return [...new Set(zones.filter((z): z is Zone => Boolean(z)))];
}

export interface MirrorRow {
  zone: Zone;
  source: boolean;
  startTime: string;
  endTime: string;
  /** Set when the local start date is not the draft's start date. */
  startWeekday?: number;
  /** Set when the local end date is not the local start date. */
  endWeekday?: number;
  phase: DayPhase;
}

function weekdayIndexOf(date: IsoDate): number {
  return (new Date(`${date}T00:00:00Z`).getUTCDay() + 6) % 7;
}

/** The span in the draft's zone, the display zone and the extra zones; empty for invalid input. */
export function mirrorRows(d: EventDraft, zones: readonly Zone[]): MirrorRow[] {
  if (d.allDay) return [];
  const all = uniqueZones([d.tz, ...zones]);
  try {
    const starts = convertToZones(d.startDate, d.startTime, d.tz, all);
    const ends = convertToZones(d.endDate, d.endTime, d.tz, all);
    return all.map((zone, i) => {
      const s = starts[i] as (typeof starts)[number];
      const e = ends[i] as (typeof ends)[number];
      return {
        zone,
        source: i === 0,
        startTime: s.time,
        endTime: e.time,
        startWeekday: s.date !== d.startDate ? weekdayIndexOf(s.date) : undefined,
        endWeekday: e.date !== s.date ? weekdayIndexOf(e.date) : undefined,
        phase: dayPhase(minutesOf(s.time), solarDayForZone(zone, s.date)),
      };
    });
  } catch {
    return [];
  }
}

/** Whether the draft's times can be read at all (the ghost and the mirror need them). */
export function draftIsValid(d: EventDraft): boolean {
  try {
    zonedFromWall(`${d.startDate}T${d.allDay ? "00:00" : d.startTime}`, d.tz);
    zonedFromWall(`${d.endDate}T${d.allDay ? "00:00" : d.endTime}`, d.tz);
    return true;
  } catch {
    return false;
  }
}
