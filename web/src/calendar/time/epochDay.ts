import type { Temporal } from "temporal-polyfill";

/** Days since 1970-01-01 of a proleptic Gregorian date; cheap enough for tight loops. */
export function epochDay(date: Temporal.PlainDate): number {
  const m = date.month;
  const y = date.year - (m <= 2 ? 1 : 0);
  const era = Math.floor(y / 400);
  const yoe = y - era * 400;
  const doy = Math.floor((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5) + date.day - 1;
  const doe = yoe * 365 + Math.floor(yoe / 4) - Math.floor(yoe / 100) + doy;
  return era * 146097 + doe - 719468;
}
