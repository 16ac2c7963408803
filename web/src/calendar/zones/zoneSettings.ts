import type { ZoneGutter } from "../../accounts/settings";
import { zoneCity, zoneLabel, type Zone, type ZoneMatch } from "../time";

export const MAX_EXTRA_ZONES = 3;
export const LABEL_LENGTH = 8;

/** The zone part of the settings the zone tools change. */
export interface ZoneSettings {
  primaryTz: Zone | null;
  primaryCity: string | null;
  gutters: ZoneGutter[];
}

/** A city worth keeping: only one that differs from the zone's own city part. */
export function distinctCity(zone: Zone, city: string | undefined): string | undefined {
  return city && city !== zoneCity(zone) ? city : undefined;
}

/** Why a search result cannot be added, if it cannot. */
export function addBlocked(
  s: ZoneSettings,
  primaryZone: Zone,
  zone: Zone,
): "full" | "primary" | "listed" | null {
  if (s.gutters.length >= MAX_EXTRA_ZONES) return "full";
  if (zone === primaryZone) return "primary";
  if (s.gutters.some((g) => g.zone === zone)) return "listed";
  return null;
}

export function addExtraZone(s: ZoneSettings, match: ZoneMatch): ZoneSettings {
  const city = distinctCity(match.zone, match.city);
  const gutter: ZoneGutter = {
    zone: match.zone,
    label: match.label ?? [...match.city].slice(0, LABEL_LENGTH).join(""),
    ...(city ? { city } : {}),
  };
  return { ...s, gutters: [...s.gutters, gutter] };
}

/**
 * Makes a zone primary. A listed extra zone leaves the list and the former
 * primary takes the first place; an unlisted zone simply replaces it.
 */
export function setPrimary(s: ZoneSettings, primaryZone: Zone, match: ZoneMatch): ZoneSettings {
  const listed = s.gutters.some((g) => g.zone === match.zone);
  let gutters = s.gutters.filter((g) => g.zone !== match.zone);
  if (listed && primaryZone !== match.zone) {
    const former: ZoneGutter = {
      zone: primaryZone,
      label: zoneLabel(primaryZone),
      ...(s.primaryCity ? { city: s.primaryCity } : {}),
    };
    gutters = [former, ...gutters.filter((g) => g.zone !== primaryZone)];
  }
  return {
    primaryTz: match.zone,
    primaryCity: distinctCity(match.zone, match.city) ?? null,
    gutters,
  };
}

export function removeExtraZone(s: ZoneSettings, zone: Zone): ZoneSettings {
  return { ...s, gutters: s.gutters.filter((g) => g.zone !== zone) };
}

export function relabel(s: ZoneSettings, zone: Zone, label: string): ZoneSettings {
  const clipped = [...label].slice(0, LABEL_LENGTH).join("");
  return { ...s, gutters: s.gutters.map((g) => (g.zone === zone ? { ...g, label: clipped } : g)) };
}
