import { jsonInit } from "../foundation/transport";

/** What an import did, or with `preview` what it would do. */
export interface ImportSummary {
  importId: string | null;
  imported: number;
  updated: number;
  skipped: { uid: string; reason: string }[];
  /** First and last day the events touch (YYYY-MM-DD), null for an empty file. */
  first: string | null;
  last: string | null;
  calendarName: string;
}

export interface Subscription {
  calendarId: string;
  name: string;
  url: string;
  lastRefreshAt: string | null;
  lastGoodAt: string | null;
  error: string | null;
}

/** A refusal's `error` text, else the status code. */
async function failure(reply: Response): Promise<Error> {
  try {
    const body = (await reply.json()) as { error?: unknown };
    if (typeof body.error === "string") return new Error(body.error);
  } catch {
    /* not JSON */
  }
  return new Error(String(reply.status));
}

/** Reads or writes an import; floating times are taken in the display zone. */
export async function sendImport(
  calendarId: string,
  file: Blob,
  displayZone: string,
  preview: boolean,
): Promise<ImportSummary> {
  const query = new URLSearchParams({ tz: displayZone });
  if (preview) query.set("preview", "1");
  const reply = await fetch(
    `/api/calendars/${encodeURIComponent(calendarId)}/import?${query.toString()}`,
    { method: "POST", headers: { "content-type": "text/calendar" }, body: file },
  );
  if (!reply.ok) throw await failure(reply);
  return (await reply.json()) as ImportSummary;
}

export async function undoImport(importId: string): Promise<void> {
  const reply = await fetch(`/api/imports/${encodeURIComponent(importId)}`, { method: "DELETE" });
  if (!reply.ok && reply.status !== 404) throw await failure(reply);
}

/** Every visible calendar, as the export chooser's first choice. */
export const ALL_VISIBLE = "*";

/** Downloads a calendar (or all visible ones) as an .ics file named after it. */
export async function exportCalendar(calendarId: string, name: string): Promise<void> {
  const reply = await fetch(
    calendarId === ALL_VISIBLE
      ? "/api/export.ics"
      : `/api/calendars/${encodeURIComponent(calendarId)}/export.ics`,
  );
  if (!reply.ok) throw await failure(reply);
  const url = URL.createObjectURL(await reply.blob());
  const link = document.createElement("a");
  link.href = url;
  link.download = `${name.replace(/[\\/:*?"<>|]+/g, "_") || "calendar"}.ics`;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

export async function listSubscriptions(): Promise<Subscription[]> {
  const reply = await fetch("/api/subscriptions");
  if (!reply.ok) throw await failure(reply);
  return ((await reply.json()) as { subscriptions: Subscription[] }).subscriptions;
}

/** Subscribes; the feed's floating times are read in the display zone, on every refresh. */
export async function subscribe(url: string, displayZone: string): Promise<Subscription> {
  const reply = await fetch("/api/subscriptions", jsonInit("POST", { url, tz: displayZone }));
  if (!reply.ok) throw await failure(reply);
  return (await reply.json()) as Subscription;
}

export async function refreshSubscription(calendarId: string): Promise<Subscription> {
  const reply = await fetch(`/api/subscriptions/${encodeURIComponent(calendarId)}/refresh`, {
    method: "POST",
  });
  if (!reply.ok) throw await failure(reply);
  return (await reply.json()) as Subscription;
}

/** Whether a dropped or opened file is a calendar file. */
export function isCalendarFile(file: { name: string; type: string }): boolean {
  return file.type === "text/calendar" || /\.(ics|ical|ifb|icalendar)$/i.test(file.name);
}
