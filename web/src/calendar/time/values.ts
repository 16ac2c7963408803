import { Temporal } from "temporal-polyfill";

/** Calendar date, YYYY-MM-DD. */
export type IsoDate = string;
/** Local date and time without offset, YYYY-MM-DDTHH:MM:SS. */
export type WallClock = string;
/** ISO-8601 instant ending in Z. */
export type Instant = string;
/** IANA zone id such as "Asia/Tokyo", or "UTC". */
export type Zone = string;
export type ClockFormat = "12h" | "24h";
export type Locale = "en" | "ja";

export interface ZonedTime {
  utc: Instant;
  timeZone: Zone;
  wallClock: WallClock;
}

const DATE_RE = /^\d{4}-\d{2}-\d{2}$/;
// Seconds may be left out and fractions are allowed; the date-time parser would
// otherwise also take week dates, bare numbers or offsets and quietly drop parts.
const WALL_RE = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(?::\d{2}(?:\.\d{1,9})?)?$/;
const INSTANT_RE = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(?::\d{2}(?:\.\d{1,9})?)?(?:Z|[+-]\d{2}:\d{2})$/i;
// Zone ids only: the date library would also take offsets ("+09:00") and whole
// date-time texts with a bracketed zone.
const ZONE_RE = /^[A-Za-z][A-Za-z0-9_+\-/]*$/;

function describe(value: unknown): string {
  return typeof value === "string" ? JSON.stringify(value) : String(value);
}

export function parseDate(text: IsoDate): Temporal.PlainDate {
  if (typeof text === "string" && DATE_RE.test(text)) {
    try {
      return Temporal.PlainDate.from(text, { overflow: "reject" });
    } catch {
      // reported below with the offending value
    }
  }
  throw new RangeError(`invalid date ${describe(text)}: expected a real date as YYYY-MM-DD`);
}

export function parseWall(text: WallClock): Temporal.PlainDateTime {
  if (typeof text === "string" && WALL_RE.test(text)) {
    try {
      return Temporal.PlainDateTime.from(text, { overflow: "reject" });
    } catch {
      // reported below with the offending value
    }
  }
  throw new RangeError(
    `invalid wall clock ${describe(text)}: expected a real date and time as YYYY-MM-DDTHH:MM:SS`,
  );
}

export function parseInstant(text: Instant): Temporal.Instant {
  if (typeof text === "string" && INSTANT_RE.test(text)) {
    try {
      return Temporal.Instant.from(text);
    } catch {
      // reported below with the offending value
    }
  }
  throw new RangeError(`invalid instant ${describe(text)}: expected YYYY-MM-DDTHH:MM:SSZ`);
}

/** Returns the canonical spelling of a usable zone id, or throws naming it. */
export function parseZone(zone: Zone): string {
  if (typeof zone === "string" && ZONE_RE.test(zone)) {
    try {
      return Temporal.PlainDate.from("2026-01-01").toZonedDateTime({ timeZone: zone }).timeZoneId;
    } catch {
      // reported below with the offending value
    }
  }
  throw new RangeError(`unknown time zone ${describe(zone)}`);
}

/** An instant seen in a zone; one conversion, which also proves the zone usable. */
export function inZone(at: Temporal.Instant, zone: Zone): Temporal.ZonedDateTime {
  if (typeof zone === "string" && ZONE_RE.test(zone)) {
    try {
      return at.toZonedDateTimeISO(zone);
    } catch {
      // reported below with the offending value
    }
  }
  throw new RangeError(`unknown time zone ${describe(zone)}`);
}

export function toZoned(instant: Instant, zone: Zone): Temporal.ZonedDateTime {
  return inZone(parseInstant(instant), zone);
}

/** Prints a date, refusing years the four-digit form cannot hold. */
export function printDate(date: Temporal.PlainDate): IsoDate {
  if (date.year < 0 || date.year > 9999) {
    throw new RangeError(`date out of range: year ${date.year}`);
  }
  return date.toString();
}

/** Prints an instant, refusing years the four-digit form cannot hold. */
export function printInstant(at: Temporal.Instant): Instant {
  const text = at.toString();
  if (!/^\d{4}-/.test(text)) throw new RangeError(`instant out of range: ${text}`);
  return text;
}

export function printWall(wall: Temporal.PlainDateTime): WallClock {
  if (wall.year < 0 || wall.year > 9999) {
    throw new RangeError(`date out of range: year ${wall.year}`);
  }
  return wall.toString();
}

export function requireInteger(n: number, what: string): number {
  if (!Number.isInteger(n)) throw new RangeError(`${what} must be an integer, got ${describe(n)}`);
  return n;
}

export function requireFinite(n: number, what: string): number {
  if (typeof n !== "number" || !Number.isFinite(n)) {
    throw new RangeError(`${what} must be a finite number, got ${describe(n)}`);
  }
  return n;
}

export function isValidDate(text: unknown): boolean {
  if (typeof text !== "string" || !DATE_RE.test(text)) return false;
  try {
    Temporal.PlainDate.from(text, { overflow: "reject" });
    return true;
  } catch {
    return false;
  }
}

export function isValidZone(zone: unknown): boolean {
  try {
    parseZone(zone as string);
    return true;
  } catch {
    return false;
  }
}

export function pad2(n: number): string {
  return n < 10 ? `0${n}` : String(n);
}
