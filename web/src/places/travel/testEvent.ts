import type { CalendarEvent } from "../../calendar/model";

/** A timed, writable London event with a typed location: the travel tests' destination. */
export function travelEvent(over: Partial<CalendarEvent> = {}): CalendarEvent {
  return {
    id: "dest",
    title: "Review",
    allDay: false,
    startWall: "2026-05-05T10:00:00",
    endWall: "2026-05-05T11:00:00",
    startUtc: "2026-05-05T09:00:00Z",
    endUtc: "2026-05-05T10:00:00Z",
    startTz: "Europe/London",
    status: "confirmed",
    busy: true,
    color: "#3366cc",
    calendarId: "cal-1",
    calendarSummary: "Work",
    accountEmail: "me@example.com",
    accessRole: "owner",
    location: "1 Main St",
    ...over,
  };
}
