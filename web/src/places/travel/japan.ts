import { TRAVEL_MODES, type TravelMode } from "./modes";

const PAIR = /^\s*(-?\d+(?:\.\d+)?)\s*,\s*(-?\d+(?:\.\d+)?)\s*$/;

/** Whether a query (a "lat,lng" pair or an address) lies in Japan. */
export function isInJapan(text: string): boolean {
  const pair = PAIR.exec(text);
  if (pair) {
    const lat = Number(pair[1]);
    const lng = Number(pair[2]);
    return lat >= 24 && lat <= 46 && lng >= 122 && lng <= 154;
  }
  return /japan/i.test(text) || text.includes("日本") || text.includes("〒");
}

/** The modes offered for a trip; transit in Japan only while the service can route it. */
export function allowedModes(touchesJapan: boolean, jpTransit: boolean): readonly TravelMode[] {
  if (!touchesJapan) return TRAVEL_MODES;
  return jpTransit ? ["train", "drive", "walk"] : ["drive", "walk"];
}

export function effectiveMode(chosen: TravelMode, allowed: readonly TravelMode[]): TravelMode {
  return allowed.includes(chosen) ? chosen : (allowed[0] ?? chosen);
}
