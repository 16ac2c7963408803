import { addDays, weekdayIndex, weekStartOf } from "./dates";
import { allDayIndices, splitAcrossDays } from "./segments";
import { dateInZone } from "./zoned";
import {
  parseDate,
  parseZone,
  type Instant,
  type IsoDate,
  type WallClock,
  type Zone,
} from "./values";

export interface ReviewPrompt {
  weekStart: IsoDate;
  lookBack: boolean;
  autoOpen: boolean;
}

/**
 * Which week the weekly review offers on a date: Monday looks back at the week
 * just ended; Friday to Sunday offer the current week; midweek offers none.
 */
export function reviewPrompt(date: IsoDate): ReviewPrompt | undefined {
  const weekday = weekdayIndex(date);
  if (weekday === 0) return { weekStart: addDays(date, -7), lookBack: true, autoOpen: true };
  if (weekday === 4 || weekday === 5) {
    return { weekStart: weekStartOf(date), lookBack: false, autoOpen: false };
  }
  if (weekday === 6) return { weekStart: weekStartOf(date), lookBack: false, autoOpen: true };
  return undefined;
}

export function countsForWeek(event: { status?: string | null; responseStatus?: string | null }) {
  return event.status !== "cancelled" && event.responseStatus !== "declined";
}

export interface WeekEvent {
  title: string;
  allDay: boolean;
  status?: string | null;
  responseStatus?: string | null;
  startUtc?: Instant | null;
  endUtc?: Instant | null;
  startWall: WallClock | IsoDate;
  endWall: WallClock | IsoDate;
}

export interface WeekCompletion {
  title: string;
  at: Instant;
  kind: string;
}

export interface WeekAnnotation<Mood = unknown> {
  date: IsoDate;
  mood?: Mood | null;
  note?: string | null;
}

export interface WeekInput<Mood = unknown> {
  weekStart: IsoDate;
  tz: Zone;
  events: readonly WeekEvent[];
  completions: readonly WeekCompletion[];
  annotations: readonly WeekAnnotation<Mood>[];
  weekNote?: string | null;
}

export interface WeekDaySummary<Mood = unknown> {
  date: IsoDate;
  mood: Mood | null;
  note: string | null;
  eventCount: number;
  completionCount: number;
}

export interface WeekSummary<Mood = unknown> {
  weekStart: IsoDate;
  days: WeekDaySummary<Mood>[];
  /** Distinct events of the week: one spanning three days counts once. */
  eventCount: number;
  completionCount: number;
  /** Days with a mood or a note. */
  loggedDays: number;
  weekNote: string | null;
}

export function weekSummary<Mood>(input: WeekInput<Mood>): WeekSummary<Mood> {
  const { weekStart, tz } = input;
  parseDate(weekStart);
  parseZone(tz);
  const days: WeekDaySummary<Mood>[] = Array.from({ length: 7 }, (_, i) => {
    const date = addDays(weekStart, i);
    const annotation = input.annotations.find((a) => a.date === date);
    return {
      date,
      mood: annotation?.mood ?? null,
      note: annotation?.note ?? null,
      eventCount: 0,
      completionCount: 0,
    };
  });

  let eventCount = 0;
  for (const event of input.events) {
    if (!countsForWeek(event)) continue;
    let indices: number[];
    if (event.allDay) {
      indices = allDayIndices(event.startWall.slice(0, 10), event.endWall.slice(0, 10), weekStart);
    } else if (event.startUtc && event.endUtc) {
      indices = splitAcrossDays({ utc: event.startUtc }, { utc: event.endUtc }, weekStart, tz).map(
        (s) => s.dayIndex,
      );
    } else {
      continue;
    }
    for (const i of indices) days[i].eventCount++;
    if (indices.length > 0) eventCount++;
  }

  let completionCount = 0;
  for (const completion of input.completions) {
    const day = days.find((d) => d.date === dateInZone(tz, completion.at));
    if (!day) continue;
    day.completionCount++;
    completionCount++;
  }

  return {
    weekStart,
    days,
    eventCount,
    completionCount,
    loggedDays: days.filter((d) => d.mood != null || (d.note != null && d.note !== "")).length,
    weekNote: input.weekNote ?? null,
  };
}

export function isEmptyWeek(
  summary: Pick<WeekSummary, "eventCount" | "completionCount" | "loggedDays">,
) {
  return summary.eventCount === 0 && summary.completionCount === 0 && summary.loggedDays === 0;
}
