/** A guest of an event as the service sends it. */
export interface Attendee {
  email?: string | null;
  name: string;
  status: string;
  self?: boolean | null;
  organizer?: boolean | null;
}

/**
 * One reminder: minutes before the start of a timed event, or a day offset and
 * a time of day ("HH:MM", the user's zone) for an all-day event.
 */
export type Reminder = { minutesBefore: number } | { daysBefore: number; at: string };

/** The one event record every view, popover and form reads. Optional fields may be null. */
export interface CalendarEvent {
  id: string;
  title: string;
  allDay: boolean;
  startWall: string;
  endWall: string;
  startUtc?: string | null;
  endUtc?: string | null;
  startTz?: string | null;
  endTz?: string | null;
  status: string;
  responseStatus?: string | null;
  busy: boolean;
  eventType?: string | null;
  autoDeclineMode?: string | null;
  color: string;
  calendarId: string;
  calendarSummary: string;
  accountEmail: string;
  accessRole: string;
  meetingUrl?: string | null;
  location?: string | null;
  placeId?: string | null;
  placeName?: string | null;
  lat?: number | null;
  lng?: number | null;
  attendees?: Attendee[] | null;
  description?: string | null;
  /** The event's own reminders; missing or null means its calendar's defaults. */
  reminders?: Reminder[] | null;
  /** The repeating series an occurrence belongs to, and that series' rule lines. */
  seriesId?: string | null;
  recurrence?: string[] | null;
  /** Copies of the same meeting in other calendars, merged in by the client. */
  duplicates?: CalendarEvent[];
}

/** A completed task or habit delivered beside the events. */
export interface Completion {
  id: string;
  title: string;
  at: string;
  listName: string;
  source: string;
  notes: string;
  inferred: boolean;
  kind: string;
}

export type TravelMode = "train" | "bus" | "drive" | "walk";

/** The body of create and update requests. */
export interface EventWrite {
  calendarId?: string;
  title?: string;
  allDay?: boolean;
  busy?: boolean;
  start?: string;
  end?: string;
  tz?: string;
  description?: string | null;
  conferencing?: "meet" | { meetUrl: string } | null;
  location?: string | null;
  place?: { placeId: string; name: string; lat: number; lng: number } | null;
  attendees?: string[];
  recurrence?: string[];
  reminders?: Reminder[] | null;
}
