// Rules that tell what an event's free-text location holds — a web link, a
// room or placeholder nobody travels to, or a place on the map — and derive
// its labels and map links. Pure functions of their arguments; none throws.
import { APPLE_MAPS_HOST, CONFERENCING_HOSTS, GOOGLE_MAPS_HOST } from "./hosts";
import { currentMapEnvironment, mapProviderFor, type MapEnvironment } from "./mapProvider";

export type LocationKind = "url" | "virtual" | "physical";

const SCHEME = /^https?:\/\//i;
const escapeDots = (host: string) => host.replace(/\./g, "\\.");
const CONFERENCING_HOST = new RegExp(
  `(?:^|[\\s/.@])(?:${CONFERENCING_HOSTS.map(escapeDots).join("|")})\\b`,
  "i",
);

const VIRTUAL_PATTERNS: readonly RegExp[] = [
  /^(?:the\s+)?(?:meeting|conference|conf|board|breakout|huddle)\s*room(?:\s+[\w-]{1,3})?$/i,
  /^(?:online|virtual|remote|tbd|n\/?a)\.?$/i,
  /^.{0,3}(?:会議室|応接室).{0,2}$|^(?:オンライン|リモート)$/,
  /^\+?(?:[\s().-]*\d){7,}[\s().-]*$/,
];

export function isLinkLike(text: string): boolean {
  const trimmed = text.trim();
  return SCHEME.test(trimmed) || CONFERENCING_HOST.test(trimmed);
}

export function isVirtualLocation(text: string): boolean {
  const trimmed = text.trim();
  return VIRTUAL_PATTERNS.some((pattern) => pattern.test(trimmed));
}

export function classifyLocation(text: string): LocationKind {
  if (isLinkLike(text)) return "url";
  if (isVirtualLocation(text)) return "virtual";
  return "physical";
}

/** Whether someone could travel to the location; a resolved place makes a room a destination. */
export function travelEligible(text: string | null | undefined, hasPlace = false): boolean {
  if (!text) return false;
  switch (classifyLocation(text)) {
    case "url":
      return false;
    case "physical":
      return true;
    case "virtual":
      return hasPlace;
  }
}

/** The address a location opens: the link itself, a map search, or nothing for rooms and placeholders. */
export function mapLinkFor(
  text: string,
  env: MapEnvironment = currentMapEnvironment(),
): string | undefined {
  if (isLinkLike(text)) {
    // Judged on the trimmed text: a link typed with a leading blank is still
    // that link, not "https://" glued to a blank and a scheme.
    const trimmed = text.trim();
    return SCHEME.test(trimmed) ? trimmed : `https://${trimmed}`;
  }
  if (isVirtualLocation(text)) return undefined;
  const query = encodeURIComponent(text);
  return mapProviderFor(env) === "apple"
    ? `https://${APPLE_MAPS_HOST}/?q=${query}`
    : `https://${GOOGLE_MAPS_HOST}/maps/search/?api=1&query=${query}`;
}

const POSTAL_CODE = /^〒?\d{3}-?\d{4}\s*/;

/** A short name for an address: its first part, or for country-first Japanese addresses the last. */
export function shortPlaceLabel(address: string): string {
  const parts = address
    .split(/[,、]/)
    .map((part) => part.trim())
    .filter((part) => part !== "");
  const first = parts[0];
  if (first === undefined) return address.trim();
  if (first.toLowerCase() !== "japan" && first !== "日本") return first;
  let last = parts[parts.length - 1] ?? "";
  if (parts.length >= 2 && /^\d/.test(last)) last = `${parts[parts.length - 2]} ${last}`;
  return last.replace(POSTAL_CODE, "");
}

export function locationLabel(text: string, placeName?: string | null): string {
  if (placeName) return placeName;
  if (isLinkLike(text)) return text;
  return shortPlaceLabel(text) || text;
}

/** The location text of a picked place: the address alone when it already starts with the name. */
export function joinNameAndAddress(name?: string | null, address?: string | null): string {
  if (name && address) {
    return address.toLowerCase().startsWith(name.toLowerCase()) ? address : `${name}, ${address}`;
  }
  if (name) return name;
  return address ?? "";
}

export function stripNamePrefix(name: string | null | undefined, location: string): string {
  if (!name) return location;
  const prefix = `${name}, `;
  return location.toLowerCase().startsWith(prefix.toLowerCase())
    ? location.slice(prefix.length)
    : location;
}

/** The Google Maps page of a resolved place. */
export function placeMapsLink(nameOrAddress: string, placeId: string): string {
  return `https://${GOOGLE_MAPS_HOST}/maps/search/?api=1&query=${encodeURIComponent(
    nameOrAddress,
  )}&query_place_id=${placeId}`;
}
