import { foldedCityIndex, foldedCityName, scanCities, type City } from "./cities";
import { parseInstant, type Instant, type Zone } from "./values";
import { zoneCoordinateRows } from "./zoneCoordinates.generated";
import {
  abbreviationOf,
  aliasZone,
  foldText,
  formatUtcOffset,
  zoneAbbreviations,
  zoneCity,
} from "./zoneNames";

export interface ZoneMatch {
  zone: Zone;
  /** Display name: the city's name, or the zone's last segment. */
  city: string;
  label?: string;
  offsetText: string;
  country?: string;
  /** GeoNames id, for matches from the city table. */
  id?: number;
}

export interface ZoneSearchOptions {
  cities?: readonly City[];
  /** Defaults to `supportedZones()`. */
  zones?: readonly Zone[];
  limit?: number;
}

const knownZones: readonly Zone[] = Object.keys(zoneCoordinateRows);

/**
 * The zones offered by search: every zone of the IANA zone table, spelled the
 * IANA way. The engines' own lists (Intl.supportedValuesOf) use retired CLDR
 * spellings such as Asia/Calcutta and Europe/Kiev, which would repeat zones the
 * abbreviation and city tables already name (Asia/Kolkata, Europe/Kyiv). A zone
 * the engine cannot convert is skipped when searched.
 */
export function supportedZones(): readonly Zone[] {
  return knownZones;
}

const OFFSET_RE = /^(?:utc|gmt)?\s*([+-]\d{1,2})(?::?(00|30|45))?$/;

/** Offset in minutes named by texts such as "+9", "utc-3:30" or "gmt+0530"; undefined otherwise. */
export function parseOffsetQuery(query: string): number | undefined {
  const m = OFFSET_RE.exec(query);
  if (!m) return undefined;
  const sign = m[1].startsWith("-") ? -1 : 1;
  const hours = Math.abs(Number(m[1]));
  const minutes = m[2] ? Number(m[2]) : 0;
  return sign * (hours * 60 + minutes);
}

// Searches run on every keystroke with the same minute-clock instant; the
// zones' offsets at that instant are kept until the instant changes.
let offsetMemo: { now: Instant; offsets: Map<Zone, number | undefined> } | undefined;

function offsetsAt(now: Instant): Map<Zone, number | undefined> {
  if (offsetMemo?.now !== now) offsetMemo = { now, offsets: new Map() };
  return offsetMemo.offsets;
}

/**
 * Zones and cities a search text means, at most `limit`, in the order found:
 * alias, zones at an offset, cities whose folded name starts with and then
 * contains the text, zones by name. Never throws for a zone the platform cannot
 * convert; such a zone is skipped.
 */
export function searchZones(
  query: string,
  now: Instant,
  options: ZoneSearchOptions = {},
): ZoneMatch[] {
  const q = String(query).trim().toLowerCase();
  if (q === "") return [];
  const at = parseInstant(now);
  const limit = options.limit ?? 12;
  const zones = options.zones ?? supportedZones();
  const matches: ZoneMatch[] = [];
  if (limit <= 0) return matches;

  const offsets = offsetsAt(now);
  const offsetAt = (zone: Zone): number | undefined => {
    if (offsets.has(zone)) return offsets.get(zone);
    let offset: number | undefined;
    try {
      offset = Math.round(at.toZonedDateTimeISO(zone).offsetNanoseconds / 60e9);
    } catch {
      offset = undefined;
    }
    offsets.set(zone, offset);
    return offset;
  };

  const zonesAdded = new Set<Zone>();
  const citiesAdded = new Set<number>();
  const cityNamesAdded = new Set<string>();
  const full = () => matches.length >= limit;

  const addZone = (zone: Zone): void => {
    if (full() || zonesAdded.has(zone)) return;
    const offset = offsetAt(zone);
    if (offset === undefined) return;
    zonesAdded.add(zone);
    const label = abbreviationOf(zone);
    matches.push({
      zone,
      city: zoneCity(zone),
      ...(label ? { label } : {}),
      offsetText: formatUtcOffset(offset),
    });
  };

  const alias = aliasZone(q);
  if (alias) addZone(alias);

  const wanted = parseOffsetQuery(q);
  if (wanted !== undefined) {
    for (const zone of [...Object.keys(zoneAbbreviations), ...zones]) {
      if (full()) break;
      if (offsetAt(zone) === wanted) addZone(zone);
    }
  }

  const cities = options.cities;
  if (cities && !full()) {
    const folded = foldedCityIndex(cities);
    const fq = foldText(q);
    const addCity = (i: number): void => {
      if (citiesAdded.has(i)) return;
      const city = cities[i];
      const offset = offsetAt(city.zone);
      if (offset === undefined) return;
      citiesAdded.add(i);
      cityNamesAdded.add(foldedCityName(folded, i));
      const label = abbreviationOf(city.zone);
      matches.push({
        zone: city.zone,
        city: city.name,
        ...(label ? { label } : {}),
        offsetText: formatUtcOffset(offset),
        country: city.country,
        id: city.id,
      });
    };
    scanCities(folded, fq, true, (i) => {
      addCity(i);
      return !full();
    });
    if (!full()) {
      scanCities(folded, fq, false, (i) => {
        addCity(i);
        return !full();
      });
    }
  }

  // A zone named like a city already listed would only repeat it (Tokyo, Asia/Tokyo).
  const nameTaken = (zone: Zone) => cityNamesAdded.has(foldText(zoneCity(zone)));
  const spaced = (zone: Zone) => zone.toLowerCase().replaceAll("_", " ");
  for (const zone of zones) {
    if (full()) break;
    if (
      (zoneCity(zone).toLowerCase().startsWith(q) || spaced(zone).startsWith(q)) &&
      !nameTaken(zone)
    ) {
      addZone(zone);
    }
  }
  for (const zone of zones) {
    if (full()) break;
    if (spaced(zone).includes(q) && !nameTaken(zone)) addZone(zone);
  }
  return matches;
}
