// Turning the form's draft into the body of a create or update request.
import { remindersFor, sameReminders } from "../../reminders/labels";
import type { EventWrite } from "../model";
import { addDays } from "../time";
import {
  addJoinLine,
  linkWithScheme,
  meetLinkOf,
  pastedJoinLink,
  removeJoinLine,
} from "./conferencing";
import type { EventDraft } from "./draft";
import { guestEntries } from "./guests";
import { recurrenceLine } from "./recurrence";

function timing(d: EventDraft): Pick<EventWrite, "allDay" | "start" | "end" | "tz"> {
  if (d.allDay) return { allDay: true, start: d.startDate, end: addDays(d.endDate, 1) };
  return {
    allDay: false,
    start: `${d.startDate}T${d.startTime}`,
    end: `${d.endDate}T${d.endTime}`,
    tz: d.tz,
  };
}

function conferencingOf(d: EventDraft): EventWrite["conferencing"] | undefined {
  if (d.conferencing === "meet") return "meet";
  if (d.conferencing === "link") {
    const meetUrl = meetLinkOf(d.meetingLink);
    if (meetUrl) return { meetUrl };
  }
  return undefined;
}

export function createPayload(d: EventDraft): EventWrite {
  const body: EventWrite = {
    calendarId: d.calendarId,
    title: d.title,
    busy: d.busy,
    ...timing(d),
  };
  const link = pastedJoinLink(d);
  const description = link ? addJoinLine(d.description, link) : d.description;
  if (description) body.description = description;
  const conferencing = conferencingOf(d);
  if (conferencing) body.conferencing = conferencing;
  if (d.location) body.location = d.location;
  if (d.place) body.place = d.place;
  if (d.attendees.trim()) body.attendees = guestEntries(d.attendees);
  if (d.repeat) body.recurrence = [recurrenceLine(d.repeat, d.startDate, d.tz, d.allDay)];
  const reminders = remindersFor(d.reminders, d.allDay);
  if (reminders !== null) body.reminders = reminders;
  return body;
}

const TIMING_FIELDS = ["allDay", "startDate", "endDate", "startTime", "endTime", "tz"] as const;

/** Only what changed between the opened and the final draft; nothing at all when nothing did. */
export function updatePayload(d0: EventDraft, d1: EventDraft): EventWrite | undefined {
  const body: EventWrite = {};
  if (d1.title !== d0.title) body.title = d1.title;
  if (d1.busy !== d0.busy) body.busy = d1.busy;
  if (d1.calendarId !== d0.calendarId) body.calendarId = d1.calendarId;

  const meetUrl = d1.conferencing === "link" ? meetLinkOf(d1.meetingLink) : undefined;
  if (meetUrl) body.conferencing = { meetUrl };
  // Switching from a pasted link to a new Meet asks for a Meet too, not only
  // for the link's line to go.
  else if (d1.conferencing === "meet" && d0.conferencing !== "meet") body.conferencing = "meet";
  else if (d0.conferencing === "meet" && d1.conferencing !== "meet") body.conferencing = null;

  let description = d1.description;
  const linkChanged =
    d0.conferencing !== d1.conferencing ||
    (d0.conferencing === "link" && d0.meetingLink !== d1.meetingLink);
  if (linkChanged) {
    const oldLink = d0.conferencing === "link" ? linkWithScheme(d0.meetingLink) : "";
    if (oldLink) description = removeJoinLine(description, oldLink);
    const newLink = pastedJoinLink(d1);
    if (newLink) description = addJoinLine(description, newLink);
  }
  if (description !== d0.description) body.description = description || null;

  if (d1.location !== d0.location) body.location = d1.location || null;
  if (d1.attendees !== d0.attendees) body.attendees = guestEntries(d1.attendees);
  if ((d1.place?.placeId ?? null) !== (d0.place?.placeId ?? null)) body.place = d1.place;

  if (TIMING_FIELDS.some((field) => d1[field] !== d0[field])) Object.assign(body, timing(d1));
  // Reminders of the other kind than the event's are dropped: the calendar's stand in.
  const r0 = remindersFor(d0.reminders, d0.allDay);
  const r1 = remindersFor(d1.reminders, d1.allDay);
  if (!sameReminders(r0, r1)) body.reminders = r1;
  return Object.keys(body).length > 0 ? body : undefined;
}
