import { Temporal } from "temporal-polyfill";
import { zoneCoordinateRows } from "./zoneCoordinates.generated";
import { parseDate, parseZone, requireFinite, type IsoDate, type Zone } from "./values";

/** Principal location of each IANA zone, decimal degrees, north and east positive. */
export const zoneCoordinates = zoneCoordinateRows;

export type SolarDay =
  | { kind: "normal"; sunrise: number; sunset: number }
  | { kind: "polar-day" }
  | { kind: "polar-night" };

export type DayPhase = "night" | "morning" | "day" | "evening";

const RAD = Math.PI / 180;

/**
 * Sunrise and sunset in minutes of the local clock day (fractional, possibly
 * outside 0..1440) for a place, its UTC offset in minutes and a day of the year.
 */
export function solarDay(lat: number, lon: number, offset: number, dayOfYear: number): SolarDay {
  requireFinite(lat, "latitude");
  requireFinite(lon, "longitude");
  requireFinite(offset, "offset");
  requireFinite(dayOfYear, "day of year");
  const declination = 23.44 * Math.sin(0.9863013698630136 * (dayOfYear - 81) * RAD);
  const u = -Math.tan(lat * RAD) * Math.tan(declination * RAD);
  if (u <= -1) return { kind: "polar-day" };
  if (u >= 1) return { kind: "polar-night" };
  const hourAngle = Math.acos(u) / RAD;
  const b = (360 / 364) * (dayOfYear - 81) * RAD;
  const equationOfTime = 9.87 * Math.sin(2 * b) - 7.53 * Math.cos(b) - 1.5 * Math.sin(b);
  const solarNoon = 720 - 4 * lon + offset - equationOfTime;
  return { kind: "normal", sunrise: solarNoon - 4 * hourAngle, sunset: solarNoon + 4 * hourAngle };
}

/** The zone's solar day on a date, or undefined for a zone without coordinates. */
export function solarDayForZone(zone: Zone, date: IsoDate): SolarDay | undefined {
  const day = parseDate(date);
  const id = parseZone(zone);
  const key = Object.hasOwn(zoneCoordinates, zone) ? zone : id;
  const place = Object.hasOwn(zoneCoordinates, key) ? zoneCoordinates[key] : undefined;
  if (!place) return undefined;
  const noonUtc = Temporal.Instant.from(`${day.toString()}T12:00:00Z`);
  const offset = Math.round(noonUtc.toZonedDateTimeISO(id).offsetNanoseconds / 60e9);
  return solarDay(place.lat, place.lng, offset, day.dayOfYear);
}

const clamp = (x: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, x));

/** Night, morning, day or evening at a minute of the day, from the solar day when known. */
export function dayPhase(minutes: number, solar: SolarDay | undefined): DayPhase {
  const m = ((requireFinite(minutes, "minutes") % 1440) + 1440) % 1440;
  let morningStart = 360;
  let eveningStart = 1080;
  let nightStart = 1320;
  if (solar?.kind === "polar-night") return "night";
  if (solar?.kind === "polar-day") {
    eveningStart = 1140;
  } else if (solar?.kind === "normal") {
    const sunset = clamp(solar.sunset, 1080, 1320);
    morningStart = clamp(solar.sunrise, 360, 510);
    eveningStart = sunset - 180;
    nightStart = sunset;
  }
  if (m < morningStart) return "night";
  if (m < morningStart + 180) return "morning";
  if (m < eveningStart) return "day";
  if (m < nightStart) return "evening";
  return "night";
}
