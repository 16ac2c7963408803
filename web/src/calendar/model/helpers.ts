import { isWritableRole } from "../time";
import type { Attendee, CalendarEvent } from "./types";
import type { MessageKey, Translate } from "../../foundation/shell/translate";

const NO_TITLE = "(no title)";
const GOOGLE_TASKS_HOST = "tasks.google.com";
const JOIN_LEAD_MS = 600_000;

/** The title to show; the service's placeholder for untitled events is localized. */
export function displayTitle(ev: Pick<CalendarEvent, "title">, t: Translate): string {
  return ev.title === NO_TITLE ? (t("task.noTitle") ?? NO_TITLE) : ev.title;
}

export function isWritableEvent(ev: Pick<CalendarEvent, "accessRole">): boolean {
  return isWritableRole(ev.accessRole);
}

export function kindLabelKey(ev: Pick<CalendarEvent, "eventType">): MessageKey | undefined {
  if (ev.eventType === "focusTime") return "event.kind.focus";
  if (ev.eventType === "outOfOffice") return "event.kind.ooo";
  return undefined;
}

export function kindClass(ev: Pick<CalendarEvent, "eventType">): string {
  if (ev.eventType === "focusTime") return " focus";
  if (ev.eventType === "outOfOffice") return " oof";
  return "";
}

/** Events mirrored from Google Tasks carry a link to the tasks web app. */
export function isTaskBacked(ev: Pick<CalendarEvent, "description">): boolean {
  return (ev.description ?? "").includes(GOOGLE_TASKS_HOST);
}

export type Provider = "Meet" | "Zoom" | "Teams" | "Join";

export function providerLabel(url: string): Provider {
  if (url.includes("meet.google.com")) return "Meet";
  if (url.includes("zoom.us")) return "Zoom";
  if (url.includes("teams.microsoft.com") || url.includes("teams.live.com")) return "Teams";
  return "Join";
}

/** An instant as text (ISO, ending in Z) or epoch milliseconds. */
export type InstantLike = string | number;

function toMs(v: InstantLike | null | undefined): number | undefined {
  if (v === null || v === undefined || v === "") return undefined;
  const ms = typeof v === "number" ? v : Date.parse(v);
  return Number.isNaN(ms) ? undefined : ms;
}

/** Joinable from ten minutes before the start up to, not including, the end. */
export function isJoinableNow(
  ev: Pick<CalendarEvent, "meetingUrl" | "startUtc" | "endUtc">,
  now: InstantLike | null | undefined,
): boolean {
  const start = toMs(ev.startUtc);
  const end = toMs(ev.endUtc);
  const at = toMs(now);
  if (!ev.meetingUrl || start === undefined || end === undefined || at === undefined) return false;
  return at >= start - JOIN_LEAD_MS && at < end;
}

export function pastClass(
  ev: Pick<CalendarEvent, "allDay" | "endWall" | "endUtc">,
  now: InstantLike | null | undefined,
  today: string | null | undefined,
): string {
  if (ev.allDay) return today && ev.endWall <= today ? " past" : "";
  const end = toMs(ev.endUtc);
  const at = toMs(now);
  return end !== undefined && at !== undefined && end <= at ? " past" : "";
}

export function responseClass(ev: Pick<CalendarEvent, "responseStatus">): string {
  switch (ev.responseStatus) {
    case "needsAction":
    case "tentative":
      return " rsvp-pending";
    case "declined":
      return " rsvp-declined";
    default:
      return "";
  }
}

/** Badge key for the user's own answer. */
export function responseBadgeKey(status: string | null | undefined): MessageKey {
  if (status === "tentative") return "rsvp.maybe";
  if (status === "declined") return "rsvp.declined";
  return "rsvp.invited";
}

export const RESPONSE_CHOICES = [
  { response: "accepted", labelKey: "rsvp.yes" },
  { response: "tentative", labelKey: "rsvp.maybe" },
  { response: "declined", labelKey: "rsvp.no" },
] as const;

const ATTENDEE_RANK: Record<string, number> = { accepted: 0, tentative: 1, declined: 3 };
const STATUS_MARKS: Record<string, string> = {
  accepted: "✓",
  declined: "✕",
  tentative: "~",
  needsAction: "?",
};

/** The user first, then accepted, tentative, undecided and declined; stable within a rank. */
export function sortAttendees<A extends Attendee>(attendees: readonly A[]): A[] {
  const rank = (a: A) => (a.self ? -1 : (ATTENDEE_RANK[a.status] ?? 2));
  return attendees
    .map((a, i) => ({ a, i, r: rank(a) }))
    .sort((x, y) => x.r - y.r || x.i - y.i)
    .map((x) => x.a);
}

export function attendeeMark(status: string | null | undefined): string {
  return (status && STATUS_MARKS[status]) || "·";
}
