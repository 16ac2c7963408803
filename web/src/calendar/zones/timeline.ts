import { addDays, type IsoDate } from "../time";

export const DAY = 1440;
export const STEP = 15;

export interface Band {
  start: number;
  end: number;
}

const dayNumber = (date: IsoDate) =>
  Date.UTC(+date.slice(0, 4), +date.slice(5, 7) - 1, +date.slice(8, 10)) / 86_400_000;
const minutesOf = (hhmm: string) => +hhmm.slice(0, 2) * 60 + +hhmm.slice(3, 5);

/** Minutes from S 00:00 of a date and HH:MM. */
export function position(reference: IsoDate, date: IsoDate, time: string): number {
  return (dayNumber(date) - dayNumber(reference)) * DAY + minutesOf(time);
}

/** The band drawn over the reference day for a start and end position. */
export function bandOf(start: number, end: number): Band {
  const from = Math.min(Math.max(start, 0), DAY);
  return { start: from, end: Math.max(from, Math.min(DAY, end)) };
}

export type DragPart = "band" | "start" | "end";

/** Pointer travel as minutes, rounded to the nearest quarter hour. */
export function dragMinutes(travel: number, trackWidth: number): number {
  if (trackWidth <= 0) return 0;
  return Math.round(((travel / trackWidth) * DAY) / STEP) * STEP;
}

/** The band after a drag of `delta` minutes, from its positions at the press. */
export function dragBand(part: DragPart, at: Band, delta: number): Band {
  if (part === "band") {
    const length = at.end - at.start;
    const start = Math.max(0, Math.min(DAY - length, at.start + delta));
    return { start, end: start + length };
  }
  if (part === "start") {
    return { start: Math.max(0, Math.min(at.end - STEP, at.start + delta)), end: at.end };
  }
  return { start: at.start, end: Math.max(at.start + STEP, Math.min(DAY, at.end + delta)) };
}

/** A position back to a date and HH:MM: S plus whole days and the rest. */
export function wallOf(reference: IsoDate, minutes: number): { date: IsoDate; time: string } {
  const days = Math.floor(minutes / DAY);
  const rest = minutes - days * DAY;
  const hh = String(Math.floor(rest / 60)).padStart(2, "0");
  const mm = String(rest % 60).padStart(2, "0");
  return { date: addDays(reference, days), time: `${hh}:${mm}` };
}

/** The axis ticks: every three hours. */
export const TICKS: readonly number[] = [0, 3, 6, 9, 12, 15, 18, 21];
