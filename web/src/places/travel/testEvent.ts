import type { CalendarEvent } from "../../calendar/model";
import { londonEvent } from "../../calendar/model/testEvents";

/** A timed, writable London event with a typed location: the travel tests' destination. */
export function travelEvent(over: Partial<CalendarEvent> = {}): CalendarEvent {
  return londonEvent({ id: "dest", title: "Review", location: "1 Main St", ...over });
}
