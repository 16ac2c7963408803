import type { CalendarEvent } from "../../calendar/model";
import type { Translator } from "../../lang";
import { travelEligible } from "../locationKinds";
import type { SavedPlaces } from "../settings/TravelSettingsSection";

/** A place sent as a trip's origin; members without a value are left out. */
export interface FromPlace {
  placeId?: string;
  address?: string;
  label?: string;
  lat?: number;
  lng?: number;
}

export type TravelRef = { fromEventId: string } | { fromPlace: FromPlace };

export interface TravelOrigin {
  id: string;
  label: string;
  ref: TravelRef;
  originQuery: string;
  isDefault: boolean;
}

const ONE_HOUR_MS = 3_600_000;

const hasCoords = (lat?: number | null, lng?: number | null): lat is number =>
  typeof lat === "number" && typeof lng === "number";

/** "lat,lng" as the platform prints the numbers, else nothing. */
export function coordsText(lat?: number | null, lng?: number | null): string | undefined {
  return hasCoords(lat, lng) ? `${lat},${lng as number}` : undefined;
}

/** The destination as the route preview and the Japan rule read it. */
export function destinationQuery(ev: CalendarEvent): string {
  return coordsText(ev.lat, ev.lng) ?? (ev.location || ev.title);
}

/** Home or Work as a `fromPlace`; its label is always the English word. */
function savedOrigin(
  id: "home" | "work",
  place: NonNullable<SavedPlaces["home"]>,
  label: string,
): Omit<TravelOrigin, "isDefault"> {
  const fromPlace: FromPlace = { label: id === "home" ? "Home" : "Work" };
  if (place.placeId) fromPlace.placeId = place.placeId;
  if (place.address) fromPlace.address = place.address;
  if (typeof place.lat === "number") fromPlace.lat = place.lat;
  if (typeof place.lng === "number") fromPlace.lng = place.lng;
  return {
    id,
    label,
    ref: { fromPlace },
    originQuery: coordsText(place.lat, place.lng) ?? place.address ?? "",
  };
}

/**
 * Where a trip to `dest` may start, in order: the latest earlier event ending
 * at most an hour before it, Home, Work. The first is the default.
 */
export function travelOrigins(
  dest: CalendarEvent,
  displayed: readonly CalendarEvent[],
  saved: SavedPlaces,
  t: Translator,
): TravelOrigin[] {
  const out: Omit<TravelOrigin, "isDefault">[] = [];
  const destStart = dest.startUtc ? Date.parse(dest.startUtc) : NaN;
  if (!Number.isNaN(destStart)) {
    let best: CalendarEvent | undefined;
    for (const ev of displayed) {
      if (ev.allDay || ev.id === dest.id || !ev.endUtc) continue;
      if (!travelEligible(ev.location, Boolean(ev.placeId))) continue;
      const end = Date.parse(ev.endUtc);
      if (Number.isNaN(end) || end > destStart || destStart - end > ONE_HOUR_MS) continue;
      if (!best || ev.endUtc > (best.endUtc as string)) best = ev;
    }
    if (best) {
      out.push({
        id: `event:${best.id}`,
        label: best.placeName || best.location || best.title,
        ref: { fromEventId: best.id },
        originQuery: coordsText(best.lat, best.lng) ?? (best.location || best.title),
      });
    }
  }
  if (saved.home) out.push(savedOrigin("home", saved.home, t("settings.travel.home")));
  if (saved.work) out.push(savedOrigin("work", saved.work, t("settings.travel.work")));
  return out.map((o, i) => ({ ...o, isDefault: i === 0 }));
}
