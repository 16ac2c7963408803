// The pure rules of reminder delivery: which alerts are due, how a fired one is
// remembered, when to look next, and what the notification says.
import type { CalendarEvent } from "../calendar/model";
import { clockFormatter, type ClockFormat, type Locale } from "../calendar/time";
import type { Translate } from "../foundation/shell/translate";

/** One alert as the service lists it. */
export interface Alert {
  eventId: string;
  title: string;
  /** The instant to alert. */
  at: string;
  startUtc: string;
  endUtc: string;
  allDay: boolean;
  /** Minutes from the alert to the start (all-day: to the first day's midnight). */
  offset: number;
  startWall?: string;
  location?: string;
}

/** How long after its minute an alert is still worth showing (after sleep or a closed app). */
export const MISSED_GRACE_MS = 15 * 60_000;
/** How far ahead the alerts are asked for, and how often they are asked for again. */
export const LOOK_AHEAD_MS = 36 * 3_600_000;
export const REFRESH_MS = 30 * 60_000;
/** Fired alerts are remembered this long after their minute, then forgotten. */
const REMEMBER_MS = 2 * 86_400_000;

/** An alert's identity on this device: its event (an occurrence has its own id) and offset. */
export function alertKey(a: Pick<Alert, "eventId" | "offset">): string {
  return `${a.eventId}|${a.offset}`;
}

/** The stretch to ask for at `nowMs`: from the grace period back to the look-ahead. */
export function alertStretch(nowMs: number): { from: string; to: string } {
  const iso = (ms: number) =>
    new Date(Math.floor(ms / 1000) * 1000).toISOString().replace(".000Z", "Z");
  return { from: iso(nowMs - MISSED_GRACE_MS), to: iso(nowMs + LOOK_AHEAD_MS) };
}

/**
 * The alerts to show at `nowMs`: their minute has come, was not more than the
 * grace period ago, they have not fired on this device and their event has
 * not ended.
 */
export function dueAlerts(
  alerts: readonly Alert[],
  nowMs: number,
  fired: ReadonlyMap<string, number>,
): Alert[] {
  return alerts.filter((a) => {
    const at = Date.parse(a.at);
    return (
      at <= nowMs &&
      at > nowMs - MISSED_GRACE_MS &&
      Date.parse(a.endUtc) > nowMs &&
      !fired.has(alertKey(a))
    );
  });
}

/** When the next alert not fired yet comes due after `nowMs`, if any. */
export function nextAlertAt(
  alerts: readonly Alert[],
  nowMs: number,
  fired: ReadonlyMap<string, number>,
): number | undefined {
  let next: number | undefined;
  for (const a of alerts) {
    const at = Date.parse(a.at);
    if (at > nowMs && !fired.has(alertKey(a)) && (next === undefined || at < next)) next = at;
  }
  return next;
}

/** The fired set as kept in the device preferences: key → alert instant (ms). */
export function readFired(text: string | null, nowMs: number): Map<string, number> {
  const out = new Map<string, number>();
  if (!text) return out;
  try {
    const parsed: unknown = JSON.parse(text);
    if (!parsed || typeof parsed !== "object") return out;
    for (const [key, at] of Object.entries(parsed as Record<string, unknown>)) {
      if (typeof at === "number" && at > nowMs - REMEMBER_MS) out.set(key, at);
    }
  } catch {
    // An unreadable memory is an empty one.
  }
  return out;
}

export function writeFired(fired: ReadonlyMap<string, number>): string {
  return JSON.stringify(Object.fromEntries(fired));
}

/** What a leave nudge would send for an event, as far as a reminder needs to know. */
export interface NudgeRule {
  active: boolean;
  leadMinutes: number;
  eligible(ev: CalendarEvent): boolean;
}

/**
 * True when a leave nudge covers the alert: both are for the same minute of
 * the same event, and the nudge's text is the one shown.
 */
export function coveredByNudge(
  a: Alert,
  loaded: readonly CalendarEvent[],
  nudge: NudgeRule,
): boolean {
  if (!nudge.active || a.allDay || a.offset !== nudge.leadMinutes) return false;
  const ev = loaded.find((e) => e.id === a.eventId);
  return ev !== undefined && ev.startUtc === a.startUtc && nudge.eligible(ev);
}

/** Title and body of an alert shown at `nowMs`. */
export function alertText(
  a: Alert,
  nowMs: number,
  t: Translate,
  format: ClockFormat,
  locale: Locale,
  zone: string,
  today: (ms: number) => string,
): { title: string; body: string } {
  const name = a.title === "(no title)" || !a.title ? t("task.noTitle") : a.title;
  let title: string;
  let time: string;
  if (a.allDay) {
    const day = a.startWall ?? "";
    const todayText = today(nowMs);
    const days = Math.round(
      (Date.parse(`${day}T00:00:00Z`) - Date.parse(`${todayText}T00:00:00Z`)) / 86_400_000,
    );
    title =
      days <= 0
        ? t("reminder.alert.today", name)
        : days === 1
          ? t("reminder.alert.tomorrow", name)
          : t("reminder.alert.inDays", name, days);
    time = new Intl.DateTimeFormat(locale, {
      weekday: "short",
      month: "short",
      day: "numeric",
      timeZone: "UTC",
    }).format(new Date(`${day}T00:00:00Z`));
  } else {
    const minutes = Math.max(0, Math.round((Date.parse(a.startUtc) - nowMs) / 60_000));
    title =
      minutes === 0
        ? t("reminder.alert.now", name)
        : minutes % 1440 === 0
          ? t("reminder.alert.inDays", name, minutes / 1440)
          : minutes % 60 === 0
            ? t("reminder.alert.inHours", name, minutes / 60)
            : t("reminder.alert.inMinutes", name, minutes);
    time = clockFormatter(format, locale, zone).format(new Date(a.startUtc));
  }
  return { title, body: a.location ? `${time} · ${a.location}` : time };
}
