import type { Settings, ZoneGutter } from "../../accounts/settings";
import { isWritableRole, zoneLabel, type Zone } from "../../calendar/time";
import type { ZoneOverride } from "../preferences";
import type { Profile } from "../session/profile";

/** A calendar events can be written to, as the editor and quick add offer it. */
export interface WritableCalendar {
  id: string;
  summary: string;
  accountLabel: string;
  isPrimary: boolean;
  color: string;
}

export function writableCalendars(profile: Profile | null): WritableCalendar[] {
  if (!profile) return [];
  return profile.accounts.flatMap((account) =>
    account.calendars
      .filter((c) => isWritableRole(c.accessRole))
      .map((c) => ({
        id: c.id,
        summary: c.summary,
        accountLabel: account.displayName || account.email,
        isPrimary: c.isPrimary,
        color: c.color,
      })),
  );
}

export function defaultCalendar(writable: WritableCalendar[]): WritableCalendar | undefined {
  return writable.find((c) => c.isPrimary) ?? writable[0];
}

export function accountNames(profile: Profile | null): Map<string, string> {
  return new Map((profile?.accounts ?? []).map((a) => [a.email, a.displayName || a.email]));
}

export function calendarIdsFlagged(
  profile: Profile | null,
  flag: "hidden" | "informational",
): Set<string> {
  const ids = new Set<string>();
  for (const account of profile?.accounts ?? []) {
    for (const c of account.calendars) if (c[flag]) ids.add(c.id);
  }
  return ids;
}

export interface Zones {
  primaryZone: Zone;
  /** The override in force, or none when it names the primary zone itself. */
  override: ZoneOverride | null;
  displayZone: Zone;
}

export function resolveZones(
  deviceZone: Zone,
  settings: Pick<Settings, "primaryTz">,
  stored: ZoneOverride | null,
): Zones {
  const primaryZone = settings.primaryTz ?? deviceZone;
  const override = stored && stored.tz !== primaryZone ? stored : null;
  return { primaryZone, override, displayZone: override?.tz ?? primaryZone };
}

export interface ShownGutter extends ZoneGutter {
  temp?: boolean;
}

/** The extra hour columns: the primary zone first while an override is active. */
export function zoneGutters(
  settings: Pick<Settings, "gutters" | "primaryCity">,
  zones: Zones,
): ShownGutter[] {
  const gutters = settings.gutters.filter((g) => g.zone !== zones.displayZone);
  if (!zones.override) return gutters;
  const temp: ShownGutter = {
    zone: zones.primaryZone,
    label: zoneLabel(zones.primaryZone),
    temp: true,
    ...(settings.primaryCity ? { city: settings.primaryCity } : {}),
  };
  return [temp, ...gutters.filter((g) => g.zone !== zones.primaryZone)];
}

/**
 * The settings' gutters after the shown ones were reordered: each shown zone takes
 * the next place that a shown zone held, and gutters the grid does not show (the
 * one equal to the display zone) keep theirs, so a reorder never drops a zone.
 */
export function reorderedGutters<G extends ZoneGutter>(
  all: readonly G[],
  shownInOrder: readonly { zone: string }[],
): G[] {
  const byZone = new Map(all.map((g) => [g.zone, g]));
  const order = shownInOrder.map((g) => byZone.get(g.zone)).filter((g): g is G => g !== undefined);
  const shown = new Set(order.map((g) => g.zone));
  let next = 0;
  return all.map((g) => (shown.has(g.zone) ? order[next++] : g));
}

/** Completions per date of their instant in the display zone. */
export function completionsByDate(
  completions: readonly { at: string }[],
  dateOf: (instant: string) => string,
): Map<string, number> {
  const counts = new Map<string, number>();
  for (const c of completions) {
    const d = dateOf(c.at);
    counts.set(d, (counts.get(d) ?? 0) + 1);
  }
  return counts;
}
