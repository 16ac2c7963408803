import type { CalendarEvent } from "../model";
import type { Zone } from "../time";

/** The palette lists at most this many events. */
export const SEARCH_LIMIT = 8;

export type SearchOutcome = { ok: true; events: CalendarEvent[] } | { ok: false };

function isEventRecord(value: unknown): value is CalendarEvent {
  if (typeof value !== "object" || value === null) return false;
  const v = value as Record<string, unknown>;
  return (
    typeof v.id === "string" &&
    typeof v.title === "string" &&
    typeof v.startWall === "string" &&
    typeof v.endWall === "string" &&
    typeof v.allDay === "boolean"
  );
}

export function searchPath(query: string, zone: Zone, includeHidden: boolean): string {
  const params = new URLSearchParams({ q: query, tz: zone, limit: String(SEARCH_LIMIT) });
  if (includeHidden) params.set("includeHidden", "1");
  return `/api/search?${params.toString()}`;
}

/** GET /api/search; records that do not read as events are left out. */
export async function requestSearch(
  query: string,
  zone: Zone,
  includeHidden: boolean,
  signal?: AbortSignal,
): Promise<SearchOutcome> {
  try {
    const reply = await fetch(searchPath(query, zone, includeHidden), { signal });
    if (!reply.ok) return { ok: false };
    const body = (await reply.json()) as { events?: unknown };
    if (!Array.isArray(body.events)) return { ok: false };
    return { ok: true, events: body.events.filter(isEventRecord).slice(0, SEARCH_LIMIT) };
  } catch {
    return { ok: false };
  }
}
