import type { Translate } from "../../foundation/shell/translate";
import type { DraftPlace, EventDraft, RepeatFreq, RepeatRule, Weekday } from "../form/draft";
import { WEEKDAYS, nthWeekdayOf, weekdayOf } from "../form/recurrence";
import { addDays, type IsoDate, type Zone } from "../time";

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
  /** One "RRULE:" line when the text named a repeat ("every Monday"). */
  recurrence?: string[];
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

const FREQS: readonly RepeatFreq[] = ["daily", "weekly", "monthly", "yearly"];

/**
 * The form's repeat rule for the draft's RRULE line, or none when the line holds
 * more than the form edits: the form takes a monthly weekday ("2TU") from the
 * start date, so a line whose weekday the start does not give ("-1FR" on the
 * 5th Friday) is left out rather than changed.
 */
export function repeatFromRule(line: string | undefined, start: IsoDate): RepeatRule | undefined {
  if (!line?.startsWith("RRULE:")) return undefined;
  const parts = new Map(
    line
      .slice(6)
      .split(";")
      .map((p) => p.split("=") as [string, string]),
  );
  const freq = parts.get("FREQ")?.toLowerCase() as RepeatFreq | undefined;
  if (!freq || !FREQS.includes(freq)) return undefined;
  const interval = Number(parts.get("INTERVAL") ?? "1");
  if (!Number.isInteger(interval) || interval < 1) return undefined;
  const days = (parts.get("BYDAY") ?? "").split(",").filter((d) => d !== "");
  const monthlyNthWeekday = freq === "monthly" && days.length === 1;
  if (monthlyNthWeekday && days[0] !== `${nthWeekdayOf(start)}${weekdayOf(start)}`) {
    return undefined;
  }
  const byDay = monthlyNthWeekday ? [] : days;
  if (!byDay.every((d): d is Weekday => (WEEKDAYS as readonly string[]).includes(d))) {
    return undefined;
  }
  return { freq, interval, byDay, monthlyNthWeekday };
}

/** The event form's draft for a parsed capture, on the default writable calendar. */
export function formDraftFromCapture(d: CaptureDraft, calendarId: string): EventDraft {
  const repeat = repeatFromRule(d.recurrence?.[0], d.start.slice(0, 10));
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
    ...(repeat ? { repeat } : {}),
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
