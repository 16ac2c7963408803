// Pure rules of the day log, the log chips and the weekly review: what a mark
// shows, where cards and popovers sit, which keys pick moods, how completions
// group into chips, the review's chain window and when it opens by itself.
import type { MessageKey } from "../../lang";
import type { Completion } from "../../calendar/model";
import {
  addDays,
  dateInZone,
  minutesInZone,
  reviewPrompt,
  weekStartOf,
  type IsoDate,
  type Zone,
} from "../../calendar/time";

export type Mood = 1 | 2 | 3 | 4 | 5;

export interface Annotation {
  date: IsoDate;
  mood: number | null;
  note: string | null;
  kind?: "week";
}

export const MOODS: readonly { value: Mood; emoji: string; label: MessageKey }[] = [
  { value: 1, emoji: "😞", label: "mood.1" },
  { value: 2, emoji: "😕", label: "mood.2" },
  { value: 3, emoji: "😐", label: "mood.3" },
  { value: 4, emoji: "🙂", label: "mood.4" },
  { value: 5, emoji: "😄", label: "mood.5" },
];

export const DAY_NOTE_SOFT_LIMIT = 280;
export const DAY_NOTE_HARD_LIMIT = 1000;
export const WEEK_NOTE_LIMIT = 5000;
export const FIRST_MARK_MS = 700;
export const WRAP_ANIMATION_MS = 1600;

/** The scale entry of a mood value; values off the scale read as "Fine". */
export function moodEntry(mood: number) {
  return MOODS.find((m) => m.value === mood) ?? MOODS[2];
}

export function hasEntry(a: Pick<Annotation, "mood" | "note"> | undefined | null): boolean {
  return !!a && (a.mood != null || (a.note != null && a.note !== ""));
}

/** What a day-log mark shows: the mood's face, a speech bubble for a note alone, else a smile. */
export function markContent(a: Pick<Annotation, "mood" | "note"> | undefined): string {
  if (a?.mood != null) return MOODS.find((m) => m.value === a.mood)?.emoji ?? moodEntry(3).emoji;
  if (a?.note) return "💬";
  return "☺︎";
}

/** Trimmed text, null when nothing is left. */
export function cleanNote(text: string): string | null {
  const t = text.trim();
  return t === "" ? null : t;
}

/**
 * The counter under a note field: shown once `show` or fewer characters remain
 * below the soft limit; a negative remainder is "over".
 */
export function noteCounter(
  length: number,
  soft: number,
  show: number,
): { left: number; over: boolean } | null {
  const left = soft - length;
  if (left > show) return null;
  return { left, over: left < 0 };
}

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}
export interface Size {
  width: number;
  height: number;
}

const EDGE = 8;
const GAP = 6;
export const POPOVER_WIDTH = 340;

/** The day-log popover under its anchor point, kept inside the window. */
export function popoverPosition(
  anchor: { x: number; y: number },
  height: number,
  win: Size,
): { left: number; top: number } {
  const left = Math.max(
    EDGE,
    Math.min(anchor.x - POPOVER_WIDTH / 2, win.width - POPOVER_WIDTH - EDGE),
  );
  let top = anchor.y + GAP;
  if (top + height > win.height - EDGE) top = win.height - EDGE - height;
  return { left, top: Math.max(EDGE, top) };
}

/**
 * A hover card 6 px under its anchor (a mark or a log chip), centred on it, or
 * above it near the window's bottom; never closer than 8 px to the window's top.
 */
export function cardPosition(mark: Rect, card: Size, win: Size): { left: number; top: number } {
  const centre = mark.left + mark.width / 2;
  const left = Math.max(EDGE, Math.min(centre - card.width / 2, win.width - card.width - EDGE));
  let top = mark.top + mark.height + GAP;
  if (top + card.height > win.height - EDGE) top = mark.top - GAP - card.height;
  return { left, top: Math.max(EDGE, top) };
}

export interface KeyInfo {
  key: string;
  repeat: boolean;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  composing: boolean;
}

/**
 * The mood a key picks in the day-log popover, if any. Digits type into the
 * note once it has text or a mood is chosen, while the note has the focus.
 */
export function moodForKey(
  e: KeyInfo,
  ctx: { inNote: boolean; noteText: string; mood: number | null },
): Mood | null {
  if (e.metaKey || e.ctrlKey || e.altKey || e.composing || e.repeat) return null;
  if (!/^[1-5]$/.test(e.key)) return null;
  if (ctx.inNote && (ctx.noteText !== "" || ctx.mood != null)) return null;
  return Number(e.key) as Mood;
}

/** The mood a face press leaves: pressing the chosen one clears it. */
export function toggledMood(current: number | null, pressed: Mood): Mood | null {
  return current === pressed ? null : pressed;
}

/** Which week the bottom nudge of the day log offers, if any. */
export function bottomNudge(
  openDate: IsoDate,
  journalToday: IsoDate,
  promptReviewed: boolean | null,
  reviewedWeeks: ReadonlySet<IsoDate>,
): { week: IsoDate; label: MessageKey } | null {
  const prompt = reviewPrompt(journalToday);
  if (prompt?.lookBack && promptReviewed === false) {
    return { week: prompt.weekStart, label: "daylog.nudgeLastWeek" };
  }
  const week = weekStartOf(openDate);
  if (journalToday >= addDays(week, 4) && !reviewedWeeks.has(week)) {
    return { week, label: "cmd.weeklyReview" };
  }
  return null;
}

// Log chips.

export interface LogChip {
  date: IsoDate;
  minute: number;
  items: Completion[];
}

/** Minutes that 22 px stand for at an hour height. */
export function chipThreshold(hourHeight: number): number {
  return (22 * 60) / hourHeight;
}

/**
 * The chips of the completions by day: a completion joins the current group
 * when it is within the threshold of the group's first minute.
 */
export function logChips(
  completions: readonly Completion[],
  zone: Zone,
  hourHeight: number,
): Map<IsoDate, LogChip[]> {
  const threshold = chipThreshold(hourHeight);
  const byDay = new Map<IsoDate, { minute: number; c: Completion }[]>();
  for (const c of completions) {
    let date: IsoDate;
    let minute: number;
    try {
      date = dateInZone(zone, c.at);
      minute = minutesInZone(c.at, zone);
    } catch {
      continue;
    }
    const list = byDay.get(date) ?? [];
    list.push({ minute, c });
    byDay.set(date, list);
  }
  const out = new Map<IsoDate, LogChip[]>();
  for (const [date, list] of byDay) {
    list.sort((a, b) => a.minute - b.minute);
    const chips: LogChip[] = [];
    let first = -Infinity;
    for (const { minute, c } of list) {
      const current = chips[chips.length - 1];
      if (current && minute - first <= threshold) {
        current.items.push(c);
      } else {
        first = minute;
        chips.push({ date, minute, items: [c] });
      }
    }
    for (const chip of chips) chip.minute = Math.min(chip.minute, 1440 - threshold);
    out.set(date, chips);
  }
  return out;
}

// Weekly review.

/** The days the review's chain fetch covers for week W. */
export function chainWindow(week: IsoDate, thisWeek: IsoDate): { start: IsoDate; days: number } {
  const jan1 = `${week.slice(0, 4)}-01-01`;
  const j = weekStartOf(jan1);
  const back = addDays(week, -77);
  const s = j < back ? j : back;
  const e = week > thisWeek ? week : thisWeek;
  return { start: s, days: daysBetween(s, e) + 7 };
}

export function daysBetween(a: IsoDate, b: IsoDate): number {
  return Math.round((Date.parse(`${b}T00:00:00Z`) - Date.parse(`${a}T00:00:00Z`)) / 86_400_000);
}

export interface Chain {
  weeks: boolean[];
  yearCount: number;
}

/** Twelve weeks ending at W (oldest first) and the count of week notes in W's year. */
export function buildChain(week: IsoDate, weekNotes: readonly Annotation[]): Chain {
  const dates = new Set(weekNotes.filter((a) => a.note).map((a) => a.date));
  const weeks = Array.from({ length: 12 }, (_, i) => dates.has(addDays(week, -77 + i * 7)));
  const year = week.slice(0, 4);
  const yearCount = [...dates].filter((d) => d.slice(0, 4) === year).length;
  return { weeks, yearCount };
}

/** The chain after the open week's note appears or disappears. */
export function chainAfterNote(chain: Chain, had: boolean, has: boolean): Chain {
  if (had === has) return chain;
  return {
    weeks: [...chain.weeks.slice(0, 11), has],
    yearCount: Math.max(0, chain.yearCount + (has ? 1 : -1)),
  };
}

/** The earliest week the review steps back to. */
export function earliestWeek(journalToday: IsoDate): IsoDate {
  return weekStartOf(addDays(journalToday, -29));
}

export function canStep(week: IsoDate, dir: -1 | 1, journalToday: IsoDate): boolean {
  return dir < 0 ? week > earliestWeek(journalToday) : week < weekStartOf(journalToday);
}

/** The week Shift+J opens: last week while its look-back prompt is pending, else this week. */
export function shortcutWeek(journalToday: IsoDate, promptReviewed: boolean | null): IsoDate {
  const prompt = reviewPrompt(journalToday);
  if (prompt?.lookBack && promptReviewed === false) return prompt.weekStart;
  return weekStartOf(journalToday);
}

/** Whether wrapping `date` may open the review by itself (before the one-day check). */
export function autoOpenWeek(p: {
  date: IsoDate;
  hasEntry: boolean;
  journalToday: IsoDate;
  closedWeeks: ReadonlySet<IsoDate>;
  reviewedMarks: ReadonlyMap<IsoDate, boolean>;
}): IsoDate | null {
  if (!p.hasEntry) return null;
  const prompt = reviewPrompt(p.journalToday);
  if (!prompt?.autoOpen) return null;
  if (p.date !== p.journalToday && p.date !== addDays(p.journalToday, -1)) return null;
  if (p.closedWeeks.has(prompt.weekStart)) return null;
  if (p.reviewedMarks.get(prompt.weekStart) === true) return null;
  return prompt.weekStart;
}
