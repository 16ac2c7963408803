import type { Translate } from "../foundation/shell/translate";
import type { Settings } from "./settings";

/** The tabs of the settings dialog, in rail order. */
export const SETTINGS_TABS = [
  "accounts",
  "connections",
  "timezones",
  "calendars",
  "premium",
  "shortcuts",
  "developer",
  "about",
] as const;
export type SettingsTab = (typeof SETTINGS_TABS)[number];

/** Developer mode: a service on localhost over plain HTTP (a loopback IP does not count). */
export function isDeveloperBase(base: string): boolean {
  return base.startsWith("http://localhost");
}

export function visibleTabs(developerMode: boolean): readonly SettingsTab[] {
  return developerMode ? SETTINGS_TABS : SETTINGS_TABS.filter((tab) => tab !== "developer");
}

/** The tab to show for a caller's choice; an unknown or unavailable one opens the accounts tab. */
export function initialTab(requested: string | null | undefined, developerMode: boolean) {
  const tabs = visibleTabs(developerMode);
  return tabs.find((tab) => tab === requested) ?? "accounts";
}

export const DURATION_CHOICES = [15, 30, 45, 60, 90, 120] as const;
export const NUDGE_CHOICES = Array.from({ length: 16 }, (_, i) => i);
export const BUFFER_CHOICES = [0, 5, 10, 15, 20, 25, 30] as const;
export const TRAVEL_MODES = ["train", "bus", "drive", "walk"] as const;

/** "45 min", "1 hr", "1 hr 30 min". */
export function durationLabel(t: Translate, minutes: number): string {
  if (minutes < 60) return t("settings.duration.min", minutes);
  return t("settings.duration.hr", Math.floor(minutes / 60), minutes % 60);
}

export function nudgeLabel(t: Translate, minutes: number): string {
  return minutes === 0 ? t("settings.nudge.atStart") : t("settings.nudge.minBefore", minutes);
}

/**
 * Routing barely works in South Korea. The hint follows the primary zone in
 * effect (the setting, else the device's zone); a temporary display override
 * says nothing about where the user travels.
 */
export function showsKoreaHint(primaryTz: string | null, deviceZone: string): boolean {
  return (primaryTz ?? deviceZone) === "Asia/Seoul";
}

export interface NudgeDeps {
  settings: Settings;
  save(next: Settings): unknown;
  requestPermission(): Promise<string>;
  onDenied(): void;
}

/**
 * Saves the nudge switch at once. Switching on also asks for notification
 * permission without waiting for it; a later denial is reported and the switch
 * stays on, so the choice survives the user allowing notifications afterwards.
 */
export function switchNudges(deps: NudgeDeps, on: boolean): void {
  if (on) {
    void deps
      .requestPermission()
      .then((answer) => {
        if (answer === "denied") deps.onDenied();
      })
      .catch(() => undefined);
  }
  void deps.save({ ...deps.settings, nudgeEnabled: on });
}

/** A developer bias of the form "lat,lng", or "" for none. */
export const BIAS_PRESETS: readonly { label: string; value: string }[] = [
  { label: "None", value: "" },
  { label: "Tokyo", value: "35.6762,139.6503" },
  { label: "New York", value: "40.7128,-74.006" },
  { label: "London", value: "51.5074,-0.1278" },
  { label: "San Francisco", value: "37.7749,-122.4194" },
];
