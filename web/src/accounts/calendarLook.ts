import type { CalendarEvent } from "../calendar/model";
import type { Profile } from "../foundation/session/profile";
import { jsonInit } from "../foundation/transport";

/**
 * The colours a user may give a calendar, in the service's order: mid tones
 * that keep the event text legible in the light and the dark appearance.
 */
export const CALENDAR_COLORS = [
  "#D81B60",
  "#E53935",
  "#F4511E",
  "#EF6C00",
  "#F09300",
  "#F6BF26",
  "#C0CA33",
  "#7CB342",
  "#33B679",
  "#0B8043",
  "#009688",
  "#00ACC1",
  "#039BE5",
  "#4285F4",
  "#3F51B5",
  "#7986CB",
  "#B39DDB",
  "#9E69AF",
  "#8E24AA",
  "#AD1457",
  "#E67C73",
  "#795548",
  "#616161",
  "#A79B8E",
] as const;

/** A change of a calendar's own name or colour; null goes back to the provider's. */
export interface LookChange {
  name?: string | null;
  color?: string | null;
}

export interface ShownLook {
  summary: string;
  color: string;
}

/** What the calendar shows after the change, or nothing for a calendar the profile lacks. */
export function lookAfter(
  profile: Profile,
  calendarId: string,
  change: LookChange,
): ShownLook | undefined {
  const calendar = profile.accounts.flatMap((a) => a.calendars).find((c) => c.id === calendarId);
  if (!calendar) return undefined;
  const summary =
    change.name === undefined
      ? calendar.summary
      : (change.name ?? calendar.providerSummary ?? calendar.summary);
  const color =
    change.color === undefined
      ? calendar.color
      : (change.color ?? calendar.providerColor ?? calendar.color);
  return { summary, color };
}

export function withLook(profile: Profile, calendarId: string, look: ShownLook): Profile {
  return {
    ...profile,
    accounts: profile.accounts.map((account) =>
      account.calendars.some((c) => c.id === calendarId)
        ? {
            ...account,
            calendars: account.calendars.map((c) => (c.id === calendarId ? { ...c, ...look } : c)),
          }
        : account,
    ),
  };
}

/** The loaded events with the calendar's new name and colour, until they are loaded again. */
export function eventsWithLook(
  events: CalendarEvent[],
  calendarId: string,
  look: ShownLook,
): CalendarEvent[] {
  return events.map((e) =>
    e.calendarId === calendarId ? { ...e, color: look.color, calendarSummary: look.summary } : e,
  );
}

export interface LookDeps {
  getProfile(): Profile | null;
  setProfile(profile: Profile): void;
  refreshProfile(): Promise<void>;
  setEvents(update: (events: CalendarEvent[]) => CalendarEvent[]): void;
  reloadEvents(): void;
  onFailed(): void;
}

/**
 * Shows the new name or colour at once and sends it; a refusal says so and
 * goes back to what the service holds.
 */
export async function setCalendarLook(
  deps: LookDeps,
  calendarId: string,
  change: LookChange,
): Promise<void> {
  const profile = deps.getProfile();
  const look = profile && lookAfter(profile, calendarId, change);
  if (!profile || !look) return;
  deps.setProfile(withLook(profile, calendarId, look));
  deps.setEvents((events) => eventsWithLook(events, calendarId, look));
  let saved = false;
  try {
    const reply = await fetch(
      `/api/calendars/${encodeURIComponent(calendarId)}`,
      jsonInit("PATCH", change),
    );
    saved = reply.ok;
  } catch {
    // Same handling as a refusal.
  }
  if (!saved) {
    deps.onFailed();
    await deps.refreshProfile();
  }
  deps.reloadEvents();
}
