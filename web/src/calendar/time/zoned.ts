import { Temporal } from "temporal-polyfill";
import {
  pad2,
  parseDate,
  parseWall,
  parseZone,
  printDate,
  printInstant,
  printWall,
  toZoned,
  type Instant,
  type IsoDate,
  type WallClock,
  type Zone,
  type ZonedTime,
} from "./values";

function zonedTime(zdt: Temporal.ZonedDateTime): ZonedTime {
  return {
    utc: printInstant(zdt.toInstant()),
    timeZone: zdt.timeZoneId,
    wallClock: printWall(zdt.toPlainDateTime()),
  };
}

export function dateInZone(zone: Zone, instant: Instant): IsoDate {
  return printDate(toZoned(instant, zone).toPlainDate());
}

/** Hour × 60 + minute of the instant's wall clock in the zone; seconds are dropped. */
export function minutesInZone(instant: Instant, zone: Zone): number {
  const zdt = toZoned(instant, zone);
  return zdt.hour * 60 + zdt.minute;
}

/**
 * Places a local time in a zone. A time inside a spring-forward gap moves forward
 * by the gap's length; a time in an autumn fold takes the earlier instant. The
 * wall clock reported is the one actually reached.
 */
export function zonedFromWall(wall: WallClock, zone: Zone): ZonedTime {
  const zdt = parseWall(wall).toZonedDateTime(parseZone(zone), { disambiguation: "compatible" });
  return zonedTime(zdt);
}

export function zonedFromInstant(instant: Instant, zone: Zone): ZonedTime {
  return zonedTime(toZoned(instant, zone));
}

export interface ZoneConversion {
  zone: Zone;
  date: IsoDate;
  /** HH:MM */
  time: string;
}

const TIME_OF_DAY_RE = /^([01]\d|2[0-3]):[0-5]\d$/;

/** The same moment, given as a date and HH:MM in the source zone, in each listed zone. */
export function convertToZones(
  date: IsoDate,
  time: string,
  sourceZone: Zone,
  zones: readonly Zone[],
): ZoneConversion[] {
  if (typeof time !== "string" || !TIME_OF_DAY_RE.test(time)) {
    throw new RangeError(`invalid time of day ${JSON.stringify(time)}: expected HH:MM`);
  }
  parseDate(date);
  const at = parseWall(`${date}T${time}`).toZonedDateTime(parseZone(sourceZone), {
    disambiguation: "compatible",
  });
  return zones.map((zone) => {
    const there = at.withTimeZone(parseZone(zone));
    return {
      zone,
      date: printDate(there.toPlainDate()),
      time: `${pad2(there.hour)}:${pad2(there.minute)}`,
    };
  });
}

/** The zone's UTC offset at the instant, in whole minutes. */
export function zoneOffsetMinutes(zone: Zone, instant: Instant): number {
  return Math.round(toZoned(instant, zone).offsetNanoseconds / 60e9);
}

/** For each hour 0..23 of the date in the base zone, the minutes of day at that moment in the other zone. */
export function hourMarksInZone(other: Zone, base: Zone, date: IsoDate): number[] {
  const day = parseDate(date);
  const baseId = parseZone(base);
  const otherId = parseZone(other);
  return Array.from({ length: 24 }, (_, hour) => {
    const there = day
      .toPlainDateTime({ hour })
      .toZonedDateTime(baseId, { disambiguation: "compatible" })
      .withTimeZone(otherId);
    return there.hour * 60 + there.minute;
  });
}

/** The journal day turns at 04:00: before then it is still the previous date. */
export function journalDate(zone: Zone, instant: Instant): IsoDate {
  const zdt = toZoned(instant, zone);
  const date = zdt.toPlainDate();
  return printDate(zdt.hour < 4 ? date.subtract({ days: 1 }) : date);
}

export function isDaytime(zone: Zone, instant: Instant): boolean {
  const hour = toZoned(instant, zone).hour;
  return hour >= 4 && hour < 18;
}
