import { providerLabel, type CalendarEvent, type Reminder } from "../model";
import { keyboardDraft } from "../../foundation/shell/navigation";
import { addDays, type IsoDate, type Zone } from "../time";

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
  /** The event's own reminders; missing or null means the calendar's defaults. */
  reminders?: Reminder[] | null;
}

/** A calendar the form can write to. */
export interface DraftCalendar {
  id: string;
  isPrimary: boolean;
}

const DAY_MINUTES = 1440;
const ALL_DAY_START = 9 * 60;
const ALL_DAY_END = 10 * 60;

export function hhmm(minutes: number): string {
  const h = Math.floor(minutes / 60);
  const m = minutes % 60;
  return `${String(h).padStart(2, "0")}:${String(m).padStart(2, "0")}`;
}

function blankDraft(
  calendarId: string,
  tz: Zone,
): Omit<EventDraft, "startDate" | "endDate" | "startTime" | "endTime"> {
  return {
    title: "",
    allDay: false,
    tz,
    calendarId,
    busy: true,
    description: "",
    location: "",
    place: null,
    attendees: "",
    conferencing: "none",
    meetingLink: "",
  };
}

/** A timed draft on `date` from minute `start` to `end`; 1440 and past mean the next day. */
export function timedDraft(
  date: IsoDate,
  start: number,
  end: number,
  calendarId: string,
  tz: Zone,
): EventDraft {
  const endsNextDay = end >= DAY_MINUTES;
  return {
    ...blankDraft(calendarId, tz),
    startDate: date,
    startTime: hhmm(start),
    endDate: endsNextDay ? addDays(date, 1) : date,
    endTime: hhmm(endsNextDay ? end - DAY_MINUTES : end),
  };
}

/** The draft of a drag over the all-day row: free, first to last day inclusive. */
export function allDayDraft(
  first: IsoDate,
  last: IsoDate,
  calendarId: string,
  tz: Zone,
): EventDraft {
  return {
    ...timedDraft(first, ALL_DAY_START, ALL_DAY_END, calendarId, tz),
    allDay: true,
    endDate: last < first ? first : last,
    busy: false,
  };
}

/**
 * The draft of the new-event command: now rounded up to the half hour (09:00
 * tomorrow once that reaches midnight), lasting the default length.
 */
export function newEventDraft(
  today: IsoDate,
  minutesNow: number,
  durationMinutes: number,
  calendarId: string,
  tz: Zone,
): EventDraft {
  const slot = keyboardDraft(today, minutesNow, calendarId, {
    defaultEventMinutes: durationMinutes,
  });
  const end = slot.minutes + Math.max(1, slot.durationMinutes);
  return timedDraft(slot.date, slot.minutes, end, calendarId, tz);
}

export function draftFromEvent(event: CalendarEvent, displayZone: Zone): EventDraft {
  const link = event.meetingUrl ?? "";
  const conferencing: Conferencing = !link
    ? "none"
    : providerLabel(link) === "Meet"
      ? "meet"
      : "link";
  const hasPlace =
    Boolean(event.placeId) && typeof event.lat === "number" && typeof event.lng === "number";
  const base = {
    title: event.title,
    calendarId: event.calendarId,
    busy: event.busy,
    tz: event.startTz ?? displayZone,
    description: event.description ?? "",
    location: event.location ?? "",
    place: hasPlace
      ? {
          placeId: event.placeId as string,
          name: event.placeName ?? "",
          lat: event.lat as number,
          lng: event.lng as number,
        }
      : null,
    attendees: (event.attendees ?? [])
      .map((a) => a.email || a.name)
      .filter(Boolean)
      .join(", "),
    conferencing,
    meetingLink: conferencing === "link" ? link : "",
    reminders: event.reminders ?? null,
  };
  if (event.allDay) {
    const first = event.startWall.slice(0, 10);
    const last = addDays(event.endWall.slice(0, 10), -1);
    return {
      ...base,
      allDay: true,
      startDate: first,
      endDate: last < first ? first : last,
      startTime: hhmm(ALL_DAY_START),
      endTime: hhmm(ALL_DAY_END),
    };
  }
  return {
    ...base,
    allDay: false,
    startDate: event.startWall.slice(0, 10),
    startTime: event.startWall.slice(11, 16),
    endDate: event.endWall.slice(0, 10),
    endTime: event.endWall.slice(11, 16),
  };
}

/** The calendar a copy goes to: the primary one unless the event is there, else another writable one. */
export function copyCalendarId(
  eventCalendarId: string,
  writable: readonly DraftCalendar[],
): string {
  const primary = writable.find((c) => c.isPrimary);
  if (primary && primary.id !== eventCalendarId) return primary.id;
  return writable.find((c) => c.id !== eventCalendarId)?.id ?? eventCalendarId;
}

export function copyDraft(
  event: CalendarEvent,
  displayZone: Zone,
  writable: readonly DraftCalendar[],
): EventDraft {
  return {
    ...draftFromEvent(event, displayZone),
    busy: true,
    attendees: "",
    conferencing: "none",
    meetingLink: "",
    calendarId: copyCalendarId(event.calendarId, writable),
  };
}

const TIME = /^([01]\d|2[0-3]):([0-5]\d)$/;

/** Minutes since 1970-01-01 00:00 of a wall date and time, or NaN when either is unreadable. */
function wallMinutes(date: IsoDate, time: string): number {
  const clock = TIME.exec(time);
  const day = Date.parse(`${date}T00:00:00Z`);
  if (!clock || Number.isNaN(day)) return Number.NaN;
  return day / 60_000 + Number(clock[1]) * 60 + Number(clock[2]);
}

/**
 * The change of a new start time. The end stays where it is, unless the new
 * start reaches it: then the event keeps its length rather than end before it
 * starts.
 */
export function startTimePatch(
  draft: Pick<EventDraft, "startDate" | "startTime" | "endDate" | "endTime">,
  startTime: string,
): Partial<EventDraft> {
  const start = wallMinutes(draft.startDate, startTime);
  const oldStart = wallMinutes(draft.startDate, draft.startTime);
  const end = wallMinutes(draft.endDate, draft.endTime);
  const length = end - oldStart;
  if (!(start >= end) || !(length > 0)) return { startTime };
  const newEnd = start + length;
  const dayOffset = Math.floor(newEnd / DAY_MINUTES) - Math.floor(start / DAY_MINUTES);
  return {
    startTime,
    endDate: addDays(draft.startDate, dayOffset),
    endTime: hhmm(newEnd % DAY_MINUTES),
  };
}
