import { markDuplicates } from "./duplicates";
import type { CalendarEvent } from "./types";

/** What the views show: events of hidden calendars dropped, copies merged. */
export function displayList(events: CalendarEvent[], hidden: ReadonlySet<string>): CalendarEvent[] {
  const visible = hidden.size === 0 ? events : events.filter((ev) => !hidden.has(ev.calendarId));
  return markDuplicates(visible);
}
