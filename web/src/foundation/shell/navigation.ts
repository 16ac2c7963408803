import {
  addDays,
  cachedDateFormatter,
  inViewRange,
  type IsoDate,
  type Locale,
  type ViewKind,
  type ViewRange,
} from "../../calendar/time";
import type { MessageKey } from "./translate";

/** The date the title names: the anchor in day and year views, else the middle of the range. */
export function titleDate(view: ViewKind, anchor: IsoDate, range: ViewRange): IsoDate {
  if (view === "day" || view === "year") return anchor;
  return addDays(range.start, Math.floor(range.days / 2));
}

function utcDate(date: IsoDate): Date {
  return new Date(`${date}T00:00:00Z`);
}

/** The title of the current view, always formatted in UTC so the date never shifts. */
export function viewTitle(view: ViewKind, date: IsoDate, locale: Locale): string {
  const options: Intl.DateTimeFormatOptions =
    view === "day"
      ? {
          month: "long",
          day: "numeric",
          year: "numeric",
          ...(locale === "ja" ? { weekday: "short" } : {}),
          timeZone: "UTC",
        }
      : view === "year"
        ? { year: "numeric", timeZone: "UTC" }
        : { month: "long", year: "numeric", timeZone: "UTC" };
  return cachedDateFormatter(locale, options).format(utcDate(date));
}

export const STEP_UNIT_KEYS: Record<ViewKind, MessageKey> = {
  day: "nav.unit.day",
  "3days": "nav.unit.3days",
  week: "nav.unit.week",
  month: "nav.unit.month",
  year: "nav.unit.year",
};

/**
 * Where the today chip points: nothing while today is visible, "before" when
 * today lies before the range, "after" otherwise.
 */
export function todayChip(
  view: ViewKind,
  anchor: IsoDate,
  range: ViewRange,
  today: IsoDate,
): "before" | "after" | null {
  if (inViewRange(view, anchor, today)) return null;
  if (view === "year") return today.slice(0, 4) < anchor.slice(0, 4) ? "before" : "after";
  return today < range.start ? "before" : "after";
}

const SLOT_MINUTES = 30;
const NEXT_DAY_START = 9 * 60;

/**
 * Start of an event created from the keyboard: the current time rounded up to
 * the next half hour, or 09:00 tomorrow when that reaches midnight.
 */
export function keyboardDraftStart(
  today: IsoDate,
  minutesNow: number,
): { date: IsoDate; minutes: number } {
  const rounded = Math.ceil(minutesNow / SLOT_MINUTES) * SLOT_MINUTES;
  if (rounded >= 24 * 60) return { date: addDays(today, 1), minutes: NEXT_DAY_START };
  return { date: today, minutes: rounded };
}

/** The draft "C" opens: the next half hour for the calendar's default length of an event. */
export interface KeyboardDraft {
  calendarId: string;
  date: IsoDate;
  minutes: number;
  durationMinutes: number;
}

export function keyboardDraft(
  today: IsoDate,
  minutesNow: number,
  calendarId: string,
  settings: { defaultEventMinutes: number },
): KeyboardDraft {
  return {
    calendarId,
    ...keyboardDraftStart(today, minutesNow),
    durationMinutes: settings.defaultEventMinutes,
  };
}
