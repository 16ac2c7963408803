import type { PlaceLookups, PlaceSuggestion, ReversePlace, ResolvedPlace } from "./types";

export interface LookupSession {
  /** The current place-search session token. */
  token(): string;
  /** Draws a fresh token: the provider session ends. */
  renew(): void;
  /** The developer bias ("lat,lng"), or "" when none is sent. */
  bias(): string;
}

function isSuggestion(v: unknown): v is PlaceSuggestion {
  if (typeof v !== "object" || v === null) return false;
  const s = v as Record<string, unknown>;
  return (
    typeof s.placeId === "string" &&
    typeof s.mainText === "string" &&
    typeof s.secondaryText === "string"
  );
}

function isResolved(v: unknown): v is ResolvedPlace {
  if (typeof v !== "object" || v === null) return false;
  const p = v as Record<string, unknown>;
  return (
    typeof p.placeId === "string" &&
    typeof p.address === "string" &&
    typeof p.lat === "number" &&
    typeof p.lng === "number"
  );
}

/**
 * The three place look-ups over the cloud service. Autocomplete and details
 * carry the session token; a successful details call ends the session.
 */
export function makePlaceLookups(session: LookupSession): PlaceLookups {
  return {
    async searchPlaces(text) {
      let path = `/api/places/autocomplete?q=${encodeURIComponent(text)}&session=${encodeURIComponent(session.token())}`;
      const bias = session.bias();
      if (bias) path += `&bias=${encodeURIComponent(bias)}`;
      const reply = await fetch(path);
      if (!reply.ok) return [];
      const body = (await reply.json()) as { suggestions?: unknown };
      return Array.isArray(body.suggestions) ? body.suggestions.filter(isSuggestion) : [];
    },
    async resolvePlace(placeId) {
      const reply = await fetch(
        `/api/places/details?placeId=${encodeURIComponent(placeId)}&session=${encodeURIComponent(session.token())}`,
      );
      if (!reply.ok) throw new Error(String(reply.status));
      const body: unknown = await reply.json();
      if (!isResolved(body)) throw new Error("invalid place");
      const place: ResolvedPlace = {
        ...body,
        name: typeof body.name === "string" ? body.name : "",
      };
      session.renew();
      return place;
    },
    async reverseGeocode(lat, lng) {
      try {
        const reply = await fetch(`/api/places/reverse?lat=${lat}&lng=${lng}`);
        if (!reply.ok) return {};
        const body = (await reply.json()) as Record<string, unknown>;
        const out: ReversePlace = {};
        if (typeof body.name === "string") out.name = body.name;
        if (typeof body.address === "string") out.address = body.address;
        return out;
      } catch {
        return {};
      }
    },
  };
}
