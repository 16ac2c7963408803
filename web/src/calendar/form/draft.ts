import type { IsoDate, Zone } from "../time";

export type Weekday = "MO" | "TU" | "WE" | "TH" | "FR" | "SA" | "SU";
export type RepeatFreq = "daily" | "weekly" | "monthly" | "yearly";

/** A recurrence rule being edited; becomes one RRULE line on create. */
export interface RepeatRule {
  freq: RepeatFreq;
  interval: number;
  byDay: Weekday[];
  monthlyNthWeekday: boolean;
  count?: number;
  until?: IsoDate;
}

export interface DraftPlace {
  placeId: string;
  name: string;
  lat: number;
  lng: number;
}

export type Conferencing = "none" | "meet" | "link";

/**
 * The form's flat working copy of an event. All-day drafts hold inclusive dates
 * (the last day), unlike the event record.
 */
export interface EventDraft {
  title: string;
  allDay: boolean;
  startDate: IsoDate;
  endDate: IsoDate;
  /** HH:MM wall times in `tz`; all-day drafts keep 09:00 and 10:00. */
  startTime: string;
  endTime: string;
  tz: Zone;
  calendarId: string;
  busy: boolean;
  description: string;
  location: string;
  place: DraftPlace | null;
  /** Comma-separated guest entries. */
  attendees: string;
  conferencing: Conferencing;
  meetingLink: string;
  repeat?: RepeatRule;
}
