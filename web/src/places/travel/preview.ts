import type { CalendarEvent } from "../../calendar/model";
import { zonedFromInstant } from "../../calendar/time";
import type { TravelMode } from "./modes";

const MAPS = "https://www.google.com";
const ARRIVAL = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})/;

/** The wall clock to arrive by: the start less the buffer, in the event's own start zone. */
export function arrivalWall(
  ev: CalendarEvent,
  bufferMinutes: number,
  displayZone: string,
): string | undefined {
  if (!ev.startUtc) return undefined;
  const ms = Date.parse(ev.startUtc);
  if (Number.isNaN(ms)) return undefined;
  const at = new Date(ms - bufferMinutes * 60_000).toISOString();
  return zonedFromInstant(at, ev.startTz || displayZone).wallClock;
}

/** Seconds since 1970 of a wall clock read as if it were UTC, to the minute. */
export function wallSecondsAsUtc(wall: string): number | undefined {
  const m = ARRIVAL.exec(wall);
  if (!m) return undefined;
  const [, y, mo, d, h, mi] = m.map(Number);
  return Date.UTC(y, mo - 1, d, h, mi) / 1000;
}

/** Directions on the Google Maps web host, arriving by `arrival` for transit and driving. */
export function routePreviewLink(
  origin: string,
  destination: string,
  mode: TravelMode,
  arrival: string | undefined,
): string {
  const o = encodeURIComponent(origin);
  const d = encodeURIComponent(destination);
  const seconds = arrival === undefined ? undefined : wallSecondsAsUtc(arrival);
  if (seconds !== undefined && mode !== "walk") {
    const code = mode === "drive" ? 0 : 3;
    return `${MAPS}/maps/dir/${o}/${d}/data=!4m6!4m5!2m3!6e1!7e2!8j${seconds}!3e${code}`;
  }
  const travelmode = mode === "drive" ? "driving" : mode === "walk" ? "walking" : "transit";
  return `${MAPS}/maps/dir/?api=1&origin=${o}&destination=${d}&travelmode=${travelmode}`;
}
