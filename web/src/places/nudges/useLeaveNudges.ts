import { useEffect, useRef } from "react";
import type { CalendarEvent } from "../../calendar/model";
import type { ClockFormat, Locale } from "../../calendar/time";
import { dueNudges, nudgeText, type NudgeCalendars } from "./nudges";

export interface LeaveNudgeOptions {
  /** Inside the desktop host, signed in, with nudges switched on. */
  active: boolean;
  events: readonly CalendarEvent[];
  /** The shell's current instant (advances once a minute). */
  now: string;
  leadMinutes: number;
  calendars: NudgeCalendars;
  clockFormat: ClockFormat;
  locale: Locale;
  primaryZone: string;
  noTitle: string;
  send(title: string, body: string): Promise<void> | void;
}

/**
 * Scans the loaded events whenever they, the clock or the settings change and
 * sends each due event one notification. The memory of nudged ids lives as
 * long as the page, so a moved or reloaded event is never nudged twice.
 */
export function useLeaveNudges(o: LeaveNudgeOptions): void {
  const nudged = useRef(new Set<string>());
  const { active, events, now, leadMinutes, calendars, clockFormat, locale, primaryZone } = o;
  const send = useRef(o.send);
  const noTitle = useRef(o.noTitle);
  useEffect(() => {
    send.current = o.send;
    noTitle.current = o.noTitle;
  });
  useEffect(() => {
    if (!active) return;
    const nowMs = Date.parse(now);
    if (Number.isNaN(nowMs)) return;
    for (const ev of dueNudges(events, nowMs, leadMinutes, nudged.current, calendars)) {
      nudged.current.add(ev.id);
      const { title, body } = nudgeText(ev, noTitle.current, clockFormat, locale, primaryZone);
      void Promise.resolve(send.current(title, body)).catch(() => undefined);
    }
  }, [active, events, now, leadMinutes, calendars, clockFormat, locale, primaryZone]);
}
