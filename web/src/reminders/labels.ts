// Reminder labels and the presets the form and the settings offer.
import type { Reminder } from "../calendar/model";
import type { Translate } from "../foundation/shell/translate";

export type TimedReminder = { minutesBefore: number };
export type AllDayReminder = { daysBefore: number; at: string };

export const TIMED_PRESETS: readonly TimedReminder[] = [0, 5, 10, 15, 30, 60, 1440].map(
  (minutesBefore) => ({ minutesBefore }),
);
export const ALL_DAY_PRESETS: readonly AllDayReminder[] = [
  { daysBefore: 0, at: "09:00" },
  { daysBefore: 1, at: "09:00" },
];

export function isAllDayReminder(r: Reminder): r is AllDayReminder {
  return "daysBefore" in r;
}

export function reminderLabel(r: Reminder, t: Translate): string {
  if (isAllDayReminder(r)) {
    return r.daysBefore === 0
      ? t("reminder.onTheDayAt", r.at)
      : t("reminder.daysBeforeAt", r.daysBefore, r.at);
  }
  const m = r.minutesBefore;
  if (m === 0) return t("reminder.atStart");
  if (m % 1440 === 0) return t("reminder.daysBefore", m / 1440);
  if (m % 60 === 0) return t("reminder.hoursBefore", m / 60);
  return t("reminder.minutesBefore", m);
}

/** A stable text of one reminder, for option values and comparisons. */
export function reminderId(r: Reminder): string {
  return isAllDayReminder(r) ? `d${r.daysBefore}@${r.at}` : `m${r.minutesBefore}`;
}

/** The list with `r` added once, kept in order from the earliest alert to the latest. */
export function withReminder(list: readonly Reminder[], r: Reminder): Reminder[] {
  if (list.some((x) => reminderId(x) === reminderId(r))) return [...list];
  const lead = (x: Reminder) =>
    isAllDayReminder(x) ? x.daysBefore * 1440 - minutesOf(x.at) : x.minutesBefore;
  return [...list, r].sort((a, b) => lead(b) - lead(a));
}

export function minutesOf(at: string): number {
  const [h, m] = at.split(":").map(Number);
  return (h ?? 0) * 60 + (m ?? 0);
}

/** Reminders that fit an event that is all-day or not; null (the calendar's) stays null. */
export function remindersFor(
  list: readonly Reminder[] | null | undefined,
  allDay: boolean,
): Reminder[] | null {
  if (list === null || list === undefined) return null;
  return list.every((r) => isAllDayReminder(r) === allDay) ? [...list] : null;
}

export function sameReminders(
  a: readonly Reminder[] | null | undefined,
  b: readonly Reminder[] | null | undefined,
): boolean {
  if (a == null || b == null) return (a ?? null) === (b ?? null);
  return a.map(reminderId).join(",") === b.map(reminderId).join(",");
}
