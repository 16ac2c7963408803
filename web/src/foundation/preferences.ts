// Device preferences: text values in the page's local storage, per device and
// never sent to the cloud service. Storage can be disabled or full; every
// access then falls back to an in-memory map that lives as long as the page.
import { isValidZone } from "../calendar/time";

/** Every key the client keeps in the preference store. */
export type PreferenceKey =
  | "theme"
  | "lang"
  | "desktop-token"
  | "view"
  | "tasks-open"
  | "sidebar"
  | "sidebar-width"
  | "tasks-width"
  | "hour-height"
  | "capture-hint"
  | "tz-override"
  | "cmd-seen"
  | "tasks-last-list"
  | "tasks-folded"
  | "dev-bias"
  | "reminders-fired"
  | "reminders-browser";

// Changes that storage refused, by key; null records a removal. They take
// precedence over storage, so a write refused for quota while reads still work
// is not shadowed by the older stored value.
const memory = new Map<string, string | null>();

function storage(): Storage {
  // Reading `localStorage` itself throws when the browser blocks storage.
  return globalThis.localStorage;
}

export function readPreference(key: PreferenceKey): string | null {
  if (memory.has(key)) return memory.get(key) ?? null;
  try {
    return storage().getItem(key);
  } catch {
    return null;
  }
}

export function writePreference(key: PreferenceKey, value: string): void {
  try {
    storage().setItem(key, value);
    memory.delete(key);
  } catch {
    memory.set(key, value);
  }
}

export function removePreference(key: PreferenceKey): void {
  try {
    storage().removeItem(key);
    memory.delete(key);
  } catch {
    memory.set(key, null);
  }
}

/** Forgets values kept in memory; for tests that simulate a page reload. */
export function resetPreferenceMemory(): void {
  memory.clear();
}

// Numbers are stored in decimal; anything else ("", "12px", "1e2") is not a number here.
function readDecimal(key: PreferenceKey): number | null {
  const raw = readPreference(key);
  if (raw === null || !/^\s*-?\d+(\.\d+)?\s*$/.test(raw)) return null;
  return Number(raw);
}

function readJson(key: PreferenceKey): unknown {
  const raw = readPreference(key);
  if (raw === null) return undefined;
  try {
    return JSON.parse(raw) as unknown;
  } catch {
    return undefined;
  }
}

function readTextSet(key: PreferenceKey): Set<string> | null {
  const value = readJson(key);
  if (!Array.isArray(value)) return null;
  return new Set(value.filter((item): item is string => typeof item === "string"));
}

export const VIEW_KINDS = ["day", "3days", "week", "month", "year"] as const;
export type ViewKind = (typeof VIEW_KINDS)[number];

export function readView(): ViewKind {
  const raw = readPreference("view");
  return VIEW_KINDS.find((view) => view === raw) ?? "week";
}

export function readTasksOpen(): boolean {
  return readPreference("tasks-open") === "1";
}

export function readSidebarOpen(): boolean {
  return readPreference("sidebar") !== "closed";
}

export const SIDEBAR_DEFAULT_WIDTH = 240;
export const SIDEBAR_MIN_WIDTH = 200;
export const SIDEBAR_MAX_WIDTH = 400;

export function readSidebarWidth(): number {
  const width = readDecimal("sidebar-width");
  if (width === null || width < SIDEBAR_MIN_WIDTH || width > SIDEBAR_MAX_WIDTH) {
    return SIDEBAR_DEFAULT_WIDTH;
  }
  return width;
}

export const TASKS_DEFAULT_WIDTH = 320;
export const TASKS_MIN_WIDTH = 280;
export const TASKS_MAX_WIDTH = 400;

export function readTasksWidth(): number {
  const width = readDecimal("tasks-width");
  if (width === null || width < TASKS_MIN_WIDTH) return TASKS_DEFAULT_WIDTH;
  return Math.min(width, TASKS_MAX_WIDTH);
}

export const HOUR_HEIGHTS = [44, 56, 72, 96] as const;
export type HourHeight = (typeof HOUR_HEIGHTS)[number];

export function readHourHeight(): HourHeight {
  const height = readDecimal("hour-height");
  return HOUR_HEIGHTS.find((allowed) => allowed === height) ?? 44;
}

/** True once the quick-add hint was dismissed or seen; a developer reset stores "". */
export function readCaptureHintSeen(): boolean {
  return readPreference("capture-hint") === "1";
}

export interface ZoneOverride {
  tz: string;
  city?: string;
}

/**
 * The display-zone override, or null. A stored value that is not an object
 * naming a usable zone is removed, so it cannot come back on the next start.
 */
export function readTzOverride(
  isUsableZone: (zone: string) => boolean = isValidZone,
): ZoneOverride | null {
  if (readPreference("tz-override") === null) return null;
  const value = readJson("tz-override");
  if (
    typeof value === "object" &&
    value !== null &&
    !Array.isArray(value) &&
    "tz" in value &&
    typeof value.tz === "string" &&
    isUsableZone(value.tz)
  ) {
    const city = "city" in value && typeof value.city === "string" ? value.city : undefined;
    return city === undefined ? { tz: value.tz } : { tz: value.tz, city };
  }
  removePreference("tz-override");
  return null;
}

/** Command ids whose "new" badge the user has seen in the palette. */
export function readCmdSeen(): Set<string> {
  return readTextSet("cmd-seen") ?? new Set();
}

export const DEFAULT_FOLDED_SECTIONS: readonly string[] = ["upcoming", "nodue", "earlier"];

export function readTasksFolded(): Set<string> {
  return readTextSet("tasks-folded") ?? new Set(DEFAULT_FOLDED_SECTIONS);
}

export function readTasksLastList(): string {
  return readPreference("tasks-last-list") ?? "";
}

/** "lat,lng" biasing place search in developer mode; "" for none. */
export function readDevBias(): string {
  return readPreference("dev-bias") ?? "";
}

export function readDesktopToken(): string | null {
  return readPreference("desktop-token");
}
