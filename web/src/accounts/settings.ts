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

/** The answer merged over the current settings field by field; unknown fields are ignored. */
export function mergeSettings(current: Settings, answer: unknown): Settings {
  if (typeof answer !== "object" || answer === null || Array.isArray(answer)) return current;
  const merged: Settings = { ...current };
  const record = answer as Record<string, unknown>;
  for (const key of Object.keys(DEFAULT_SETTINGS) as (keyof Settings)[]) {
    if (Object.hasOwn(record, key) && record[key] !== undefined) {
      (merged as unknown as Record<string, unknown>)[key] = record[key];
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
