// The journal's calls to the service.
import { jsonInit } from "../../foundation/transport";
import type { IsoDate, Zone } from "../../calendar/time";
import type { Annotation } from "./journal";

/** The annotations of a range, or null when the answer is refused or unreadable. */
export async function fetchAnnotations(
  start: IsoDate,
  days: number,
  kind: "day" | "week" = "day",
): Promise<Annotation[] | null> {
  try {
    const q = `start=${start}&days=${days}${kind === "week" ? "&kind=week" : ""}`;
    const reply = await fetch(`/api/annotations?${q}`);
    if (!reply.ok) return null;
    const body = (await reply.json()) as { annotations?: unknown };
    return Array.isArray(body.annotations) ? (body.annotations as Annotation[]) : null;
  } catch {
    return null;
  }
}

/** Resolves to whether the service stored it; never rejects. */
export async function putAnnotation(body: {
  date: IsoDate;
  mood: number | null;
  note: string | null;
  kind?: "week";
}): Promise<boolean> {
  try {
    const reply = await fetch("/api/annotations", jsonInit("PUT", body));
    return reply.ok;
  } catch {
    return false;
  }
}

export async function fetchReview(
  week: IsoDate,
  tz: Zone,
  lang: string,
): Promise<{ narrative: string | null; stale: boolean } | null> {
  try {
    const reply = await fetch(
      `/api/review?week=${week}&tz=${encodeURIComponent(tz)}&lang=${encodeURIComponent(lang)}`,
    );
    if (!reply.ok) return null;
    const body = (await reply.json()) as { narrative?: unknown; stale?: unknown };
    return {
      narrative: typeof body.narrative === "string" ? body.narrative : null,
      stale: body.stale === true,
    };
  } catch {
    return null;
  }
}

export type GenerateResult =
  | { kind: "ok"; narrative: string }
  | { kind: "unavailable" }
  | { kind: "refused"; error: string | null }
  | { kind: "network" };

export async function generateReview(
  week: IsoDate,
  tz: Zone,
  lang: string,
): Promise<GenerateResult> {
  let reply: Response;
  try {
    reply = await fetch("/api/review", jsonInit("POST", { week, tz, lang }));
  } catch {
    return { kind: "network" };
  }
  if (reply.status === 503) return { kind: "unavailable" };
  let body: { narrative?: unknown; error?: unknown } = {};
  try {
    body = (await reply.json()) as typeof body;
  } catch {
    /* no body */
  }
  if (reply.ok && typeof body.narrative === "string")
    return { kind: "ok", narrative: body.narrative };
  return { kind: "refused", error: typeof body.error === "string" ? body.error : null };
}
