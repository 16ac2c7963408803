export type {
  Attendee,
  CalendarEvent,
  Completion,
  EventWrite,
  Reminder,
  TravelMode,
} from "./types";
export { markDuplicates, findEvent, sameMeetingTitle } from "./duplicates";
export { titleGlyph, glyphClass, travelModeOf, isTravelBlock } from "./glyph";
export {
  displayTitle,
  isWritableEvent,
  kindLabelKey,
  kindClass,
  isTaskBacked,
  providerLabel,
  isJoinableNow,
  pastClass,
  responseClass,
  responseBadgeKey,
  RESPONSE_CHOICES,
  sortAttendees,
  attendeeMark,
} from "./helpers";
export { displayList } from "./displayList";
export { retryDelay } from "./backoff";
export { useCalendarData, useMinuteClock, eventsPath, type CalendarData } from "./useEvents";
