import type { Translate } from "../../foundation/shell/translate";
import type { DraftPlace, EventDraft } from "../form/draft";
import { addDays, type Zone } from "../time";

/** The event draft the service reads from typed text or an image. */
export interface CaptureDraft {
  title: string;
  allDay: boolean;
  start: string;
  end: string;
  tz: Zone;
  location?: string;
  place?: DraftPlace;
  attendeeEmails?: string[];
  unresolvedAttendees?: string[];
}

export interface CaptureReply {
  draft: CaptureDraft;
  source?: string;
}

export function isCaptureReply(value: unknown): value is CaptureReply {
  const v = value as { draft?: Partial<CaptureDraft> } | null;
  const d = v?.draft;
  return (
    typeof d === "object" &&
    d !== null &&
    typeof d.title === "string" &&
    typeof d.allDay === "boolean" &&
    typeof d.start === "string" &&
    typeof d.end === "string" &&
    typeof d.tz === "string"
  );
}

/** The event form's draft for a parsed capture, on the default writable calendar. */
export function formDraftFromCapture(d: CaptureDraft, calendarId: string): EventDraft {
  const timing = d.allDay
    ? {
        startDate: d.start.slice(0, 10),
        // The service's end is exclusive; the form holds the last day.
        endDate: addDays(d.end.slice(0, 10), -1),
        startTime: "09:00",
        endTime: "10:00",
      }
    : {
        startDate: d.start.slice(0, 10),
        endDate: d.end.slice(0, 10),
        startTime: d.start.slice(11, 16),
        endTime: d.end.slice(11, 16),
      };
  return {
    title: d.title,
    allDay: d.allDay,
    ...timing,
    tz: d.tz,
    calendarId,
    busy: true,
    description: "",
    location: d.location ?? "",
    place: d.place ?? null,
    attendees: (d.attendeeEmails ?? []).join(", "),
    conferencing: "none",
    meetingLink: "",
  };
}

/** The form's hint: the fallback sentence and the unresolved names, joined by ". ". */
export function captureHint(t: Translate, reply: CaptureReply): string | null {
  const sentences: string[] = [];
  if (reply.source === "fallback") sentences.push(t("capture.parse.fallback"));
  const names = reply.draft.unresolvedAttendees ?? [];
  if (names.length > 0) {
    sentences.push(t("capture.parse.unresolved", names.map((n) => `“${n}”`).join(", ")));
  }
  return sentences.length > 0 ? sentences.join(". ") : null;
}
