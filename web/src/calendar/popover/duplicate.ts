import { draftFromEvent } from "../form/draft";
import { createPayload } from "../form/payload";
import type { CalendarEvent, EventWrite } from "../model";
import type { Zone } from "../time";

/**
 * The new event a duplicate makes: the same calendar, slot, zone, title, place
 * and notes, one single event, and no guests, so nobody is invited by a copy
 * they did not ask for.
 */
export function duplicatePayload(event: CalendarEvent, displayZone: Zone): EventWrite {
  const draft = draftFromEvent(event, displayZone);
  return createPayload({
    ...draft,
    attendees: "",
    conferencing: "none",
    meetingLink: "",
    repeat: undefined,
  });
}
