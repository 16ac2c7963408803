// Whether a habit is due on a day, which habits the rail lists today, and the
// optimistic arithmetic of a check-in.
import { dateInZone, weekStartOf, type Instant, type IsoDate, type Zone } from "../calendar/time";
import { daysBetween } from "./sections";
import type { Habit, HabitCheckin } from "./model";

export type Due = "yes" | "no" | "undetermined";

const ALLOWED = new Set(["FREQ", "INTERVAL", "BYDAY", "BYMONTHDAY", "WKST"]);
const CODES = ["SU", "MO", "TU", "WE", "TH", "FR", "SA"];

/** A start or excluded day in either form: "YYYY-MM-DD", or eight digits as text or number. */
export function normaliseDay(value: unknown): IsoDate | undefined {
  if (typeof value === "number") value = Number.isInteger(value) ? String(value) : "";
  if (typeof value !== "string") return undefined;
  if (/^\d{4}-\d{2}-\d{2}$/.test(value)) return value;
  if (/^\d{8}$/.test(value))
    return `${value.slice(0, 4)}-${value.slice(4, 6)}-${value.slice(6, 8)}`;
  return undefined;
}

function weekday(date: IsoDate): string {
  const d = new Date(
    Date.UTC(Number(date.slice(0, 4)), Number(date.slice(5, 7)) - 1, Number(date.slice(8, 10))),
  );
  return CODES[d.getUTCDay()] as string;
}

export function habitDueOn(habit: Habit, day: IsoDate): Due {
  if (!habit.repeatRule) return "undetermined";
  const parts = new Map<string, string>();
  for (const piece of habit.repeatRule.replace(/^rrule:/i, "").split(";")) {
    const [name, value] = piece.split("=");
    if (!name || !value) continue;
    parts.set(name.toUpperCase(), value.toUpperCase());
  }
  const freq = parts.get("FREQ");
  if (!freq) return "undetermined";
  for (const name of parts.keys()) if (!ALLOWED.has(name)) return "undetermined";

  const start = normaliseDay(habit.targetStartDate);
  if (start !== undefined && day < start) return "no";
  if ((habit.exDates ?? []).some((x) => normaliseDay(x) === day)) return "no";

  const rawInterval = parts.get("INTERVAL");
  const interval = rawInterval === undefined ? 1 : Number(rawInterval);
  if (!Number.isFinite(interval) || interval < 1) return "undetermined";
  if (interval !== 1 && start === undefined) return "undetermined";
  const divisible = (n: number) => (n % interval === 0 ? "yes" : "no");

  if (freq === "DAILY") {
    return interval === 1 || start === undefined ? "yes" : divisible(daysBetween(start, day));
  }
  if (freq === "WEEKLY") {
    const byDay = parts.get("BYDAY");
    if (byDay !== undefined) {
      if (!byDay.split(",").includes(weekday(day))) return "no";
    } else {
      if (start === undefined) return "undetermined";
      if (weekday(start) !== weekday(day)) return "no";
    }
    if (interval === 1 || start === undefined) return "yes";
    return divisible(Math.floor(daysBetween(weekStartOf(start), day) / 7));
  }
  if (freq === "MONTHLY") {
    const dayOfMonth = Number(day.slice(8, 10));
    const byMonthDay = parts.get("BYMONTHDAY");
    if (byMonthDay !== undefined) {
      if (!byMonthDay.split(",").map(Number).includes(dayOfMonth)) return "no";
    } else {
      if (start === undefined) return "undetermined";
      if (Number(start.slice(8, 10)) !== dayOfMonth) return "no";
    }
    if (interval === 1 || start === undefined) return "yes";
    const months =
      12 * (Number(day.slice(0, 4)) - Number(start.slice(0, 4))) +
      (Number(day.slice(5, 7)) - Number(start.slice(5, 7)));
    return divisible(months);
  }
  return "undetermined";
}

export function hasNumericGoal(h: Habit): boolean {
  return h.goal !== undefined && h.goal !== null && h.type !== "Boolean";
}

function dayOf(at: Instant, zone: Zone): string {
  try {
    return dateInZone(zone, at);
  } catch {
    return "";
  }
}

function matches(h: Habit, c: HabitCheckin): boolean {
  return (c.connectionId ?? "") === h.connectionId && c.habitId === h.providerHabitId;
}

export function todaysCheckin(
  h: Habit,
  checkins: readonly HabitCheckin[],
  today: IsoDate,
  zone: Zone,
): HabitCheckin | undefined {
  return checkins.find((c) => matches(h, c) && dayOf(c.at, zone) === today);
}

export interface ListedHabit {
  habit: Habit;
  writable: boolean;
  checkin: HabitCheckin | undefined;
  done: boolean;
  skipped: boolean;
  /** The numeric tally "value/goal[ unit]", or the total count for the catalogue's plural. */
  tally: { kind: "goal"; text: string } | { kind: "count"; count: number };
}

/** The habits due today (or of undetermined schedule), in the order received. */
export function listHabits(
  habits: readonly Habit[],
  checkins: readonly HabitCheckin[],
  today: IsoDate,
  zone: Zone,
): ListedHabit[] {
  const out: ListedHabit[] = [];
  for (const habit of habits) {
    const due = habitDueOn(habit, today);
    if (due === "no") continue;
    const checkin = todaysCheckin(habit, checkins, today, zone);
    const numeric = hasNumericGoal(habit);
    const value = checkin?.value ?? 0;
    const done =
      checkin !== undefined && !checkin.skipped && (!numeric || value >= (habit.goal as number));
    out.push({
      habit,
      writable: due === "yes" && habit.type === "Boolean",
      checkin,
      done,
      skipped: checkin?.skipped === true,
      tally: numeric
        ? {
            kind: "goal",
            text: `${checkin && !checkin.skipped ? value : 0}/${habit.goal}${habit.unit ? ` ${habit.unit}` : ""}`,
          }
        : { kind: "count", count: habit.totalCheckIns },
    });
  }
  return out;
}

export type HabitAction = "done" | "clear" | "skip";

/** The habit and check-ins after an action today, before the service has answered. */
export function applyCheckin(
  habit: Habit,
  checkins: readonly HabitCheckin[],
  action: HabitAction,
  now: Instant,
  zone: Zone,
): { habit: Habit; checkins: HabitCheckin[] } {
  const today = dayOf(now, zone);
  const isToday = (c: HabitCheckin) => matches(habit, c) && dayOf(c.at, zone) === today;
  const first = checkins.find(isToday);
  const counted = first !== undefined && !first.skipped ? 1 : 0;
  const total = Math.max(0, habit.totalCheckIns + (action === "done" ? 1 : 0) - counted);
  const rest = checkins.filter((c) => !isToday(c));
  if (action !== "clear") {
    const fresh: HabitCheckin = {
      connectionId: habit.connectionId,
      habitId: habit.providerHabitId,
      at: now,
      value: action === "done" ? 1 : 0,
    };
    if (action === "skip") fresh.skipped = true;
    rest.unshift(fresh);
  }
  return { habit: { ...habit, totalCheckIns: total }, checkins: rest };
}

/** The day as the number its eight digits make: 2026-03-02 → 20260302. */
export function dayStamp(day: IsoDate): number {
  return Number(day.replace(/-/g, ""));
}
