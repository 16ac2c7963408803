import type { CalendarEvent } from "../../calendar/model";
import { clockFormatter, type ClockFormat, type Locale } from "../../calendar/time";

const GRACE_MS = 60_000;

export interface NudgeCalendars {
  hidden: ReadonlySet<string>;
  informational: ReadonlySet<string>;
}

/** Events worth a leave nudge: timed, confirmed, busy, not declined, on a shown, non-informational calendar. */
export function nudgeEligible(ev: CalendarEvent, calendars: NudgeCalendars): boolean {
  return (
    !ev.allDay &&
    ev.status === "confirmed" &&
    ev.busy &&
    ev.responseStatus !== "declined" &&
    !calendars.hidden.has(ev.calendarId) &&
    !calendars.informational.has(ev.calendarId)
  );
}

/**
 * The events to nudge now: starting after now − 60 s and at most the lead
 * time after now, not nudged before. The grace minute lets an event that
 * started since the last tick (or a lead time of 0) still be nudged.
 */
export function dueNudges(
  events: readonly CalendarEvent[],
  nowMs: number,
  leadMinutes: number,
  nudged: ReadonlySet<string>,
  calendars: NudgeCalendars,
): CalendarEvent[] {
  const lead = leadMinutes * 60_000;
  return events.filter((ev) => {
    if (!ev.startUtc || nudged.has(ev.id) || !nudgeEligible(ev, calendars)) return false;
    const start = Date.parse(ev.startUtc);
    return start > nowMs - GRACE_MS && start <= nowMs + lead;
  });
}

/** Title and body of a nudge; the time is shown in the primary zone, not an override. */
export function nudgeText(
  ev: CalendarEvent,
  noTitle: string,
  format: ClockFormat,
  locale: Locale,
  primaryZone: string,
): { title: string; body: string } {
  const time = clockFormatter(format, locale, primaryZone).format(new Date(ev.startUtc as string));
  const place = ev.placeName || ev.location;
  return { title: ev.title || noTitle, body: place ? `${time} · ${place}` : time };
}
