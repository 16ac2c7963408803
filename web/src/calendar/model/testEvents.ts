import type { CalendarEvent } from "./types";

/** A timed, writable, busy event with overridable fields, for model tests. */
export function makeEvent(fields: Partial<CalendarEvent> & { id: string }): CalendarEvent {
  return {
    title: "Meeting",
    allDay: false,
    startWall: "2026-03-02T09:00:00",
    endWall: "2026-03-02T10:00:00",
    startUtc: "2026-03-02T09:00:00Z",
    endUtc: "2026-03-02T10:00:00Z",
    startTz: "UTC",
    endTz: "UTC",
    status: "confirmed",
    busy: true,
    color: "#2383e2",
    calendarId: "cal_a",
    calendarSummary: "A",
    accountEmail: "a@example.com",
    accessRole: "owner",
    ...fields,
  };
}

/** A timed, writable, busy London event on 5 May 2026, 10:00 to 11:00, with overridable fields. */
export function londonEvent(over: Partial<CalendarEvent> = {}): CalendarEvent {
  return {
    id: "ev-1",
    title: "Kick-off",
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
    ...over,
  };
}
