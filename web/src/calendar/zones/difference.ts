import { zoneOffsetMinutes, type Instant, type Zone } from "../time";

/**
 * How far a zone is ahead of a reference zone at an instant: "same time",
 * "+9h", "−5.5h" (with the minus sign U+2212). Not translated.
 */
export function zoneDifference(zone: Zone, reference: Zone, now: Instant): string {
  const hours = (zoneOffsetMinutes(zone, now) - zoneOffsetMinutes(reference, now)) / 60;
  if (hours === 0) return "same time";
  const size = Math.abs(hours);
  const text = Number.isInteger(size) ? String(size) : size.toFixed(1);
  return `${hours > 0 ? "+" : "\u2212"}${text}h`;
}
