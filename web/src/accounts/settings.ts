import { jsonInit } from "../foundation/transport";

export type TravelModeSetting = "train" | "bus" | "drive" | "walk";

export interface SavedPlace {
  placeId?: string;
  name?: string;
  address?: string;
  lat?: number;
  lng?: number;
  [field: string]: unknown;
}

export interface ZoneGutter {
  zone: string;
  label?: string;
  city?: string | null;
  [field: string]: unknown;
}

/** The user's settings record kept by the cloud service. */
export interface Settings {
  primaryTz: string | null;
  primaryCity: string | null;
  gutters: ZoneGutter[];
  defaultEventMinutes: number;
  defaultTravelMode: TravelModeSetting;
  defaultTravelBufferMinutes: number;
  savedPlaces: { home?: SavedPlace; work?: SavedPlace };
  timeFormat: "12h" | "24h";
  premiumTravel: boolean;
  premiumQuickadd: boolean;
  nudgeEnabled: boolean;
  nudgeMinutes: number;
  premiumReview: boolean;
  aiReviewConsent: boolean;
}

/** In force until the service answers, and for every field it does not store. */
export const DEFAULT_SETTINGS: Readonly<Settings> = Object.freeze({
  primaryTz: null,
  primaryCity: null,
  gutters: [],
  defaultEventMinutes: 30,
  defaultTravelMode: "train",
  defaultTravelBufferMinutes: 10,
  savedPlaces: {},
  timeFormat: "12h",
  premiumTravel: true,
  premiumQuickadd: true,
  nudgeEnabled: false,
  nudgeMinutes: 5,
  premiumReview: true,
  aiReviewConsent: false,
});

const isText = (v: unknown) => typeof v === "string";
const isTextOrNull = (v: unknown) => v === null || typeof v === "string";
const isBoolean = (v: unknown) => typeof v === "boolean";
const isObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v);
const isNumberIn = (min: number, max: number) => (v: unknown) =>
  typeof v === "number" && Number.isFinite(v) && v >= min && v <= max;

/** What each field accepts; anything else from the service keeps the current value. */
const FIELD_CHECKS: { readonly [K in keyof Settings]: (value: unknown) => boolean } = {
  primaryTz: isTextOrNull,
  primaryCity: isTextOrNull,
  gutters: (v) => Array.isArray(v) && v.every((g) => isObject(g) && isText(g.zone)),
  defaultEventMinutes: isNumberIn(1, 24 * 60),
  defaultTravelMode: (v) => v === "train" || v === "bus" || v === "drive" || v === "walk",
  defaultTravelBufferMinutes: isNumberIn(0, 24 * 60),
  savedPlaces: isObject,
  timeFormat: (v) => v === "12h" || v === "24h",
  premiumTravel: isBoolean,
  premiumQuickadd: isBoolean,
  nudgeEnabled: isBoolean,
  nudgeMinutes: isNumberIn(0, 15),
  premiumReview: isBoolean,
  aiReviewConsent: isBoolean,
};

/**
 * The answer merged over the current settings field by field. Fields it lacks,
 * and fields whose value is not of the field's kind (a null event length, a
 * text where a switch belongs), keep their current values; unknown fields are
 * ignored.
 */
export function mergeSettings(current: Settings, answer: unknown): Settings {
  if (!isObject(answer)) return current;
  const merged: Settings = { ...current };
  for (const key of Object.keys(FIELD_CHECKS) as (keyof Settings)[]) {
    if (Object.hasOwn(answer, key) && FIELD_CHECKS[key](answer[key])) {
      (merged as unknown as Record<string, unknown>)[key] = answer[key];
    }
  }
  return merged;
}

export interface SettingsCell {
  get(): Settings;
  set(next: Settings): void;
}

/** GET /api/settings, merged over the current copy; failures leave it as it is. */
export async function loadSettings(cell: SettingsCell): Promise<void> {
  try {
    const reply = await fetch("/api/settings");
    if (!reply.ok) return;
    const answer: unknown = await reply.json();
    const current = cell.get();
    const merged = mergeSettings(current, answer);
    // Same values keep the same record, so nothing that depends on it re-renders.
    if (JSON.stringify(merged) !== JSON.stringify(current)) cell.set(merged);
  } catch {
    // Background load: silent, the defaults stay in force.
  }
}

/**
 * Takes the settings at once, then stores them. On refusal the user is told and
 * the service's copy is loaded back, so every view returns to what it holds.
 */
export async function saveSettings(
  cell: SettingsCell,
  next: Settings,
  onFailed: () => void,
): Promise<boolean> {
  cell.set(next);
  try {
    const reply = await fetch("/api/settings", jsonInit("PUT", next));
    if (reply.ok) return true;
  } catch {
    // Treated as a refusal below.
  }
  onFailed();
  await loadSettings(cell);
  return false;
}

/** Home or Work set to a picked place, or removed: a removed place's key is left out, never null. */
export function savedPlacesWith<P extends object>(
  saved: Settings["savedPlaces"],
  which: "home" | "work",
  place: P | undefined,
): Settings["savedPlaces"] {
  const next = { ...saved };
  if (place) next[which] = { ...place } as SavedPlace;
  else delete next[which];
  return next;
}
