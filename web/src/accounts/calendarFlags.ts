import type { CalendarInfo, Profile, ReminderSetting } from "../foundation/session/profile";
import { jsonInit } from "../foundation/transport";

export type CalendarFlag = "hidden" | "informational";

export type CalendarReminderField = "defaultReminders" | "defaultAllDayReminders";

/** The profile with one flag of one calendar changed. */
export function withCalendarFlag(
  profile: Profile,
  calendarId: string,
  flag: CalendarFlag,
  value: boolean,
): Profile {
  return withCalendarFields(profile, calendarId, { [flag]: value });
}

/** The profile with some fields of one calendar changed. */
export function withCalendarFields(
  profile: Profile,
  calendarId: string,
  fields: Partial<CalendarInfo>,
): Profile {
  return {
    ...profile,
    accounts: profile.accounts.map((account) =>
      account.calendars.some((c) => c.id === calendarId)
        ? {
            ...account,
            calendars: account.calendars.map((c) =>
              c.id === calendarId ? { ...c, ...fields } : c,
            ),
          }
        : account,
    ),
  };
}

export interface FlagDeps {
  getProfile(): Profile | null;
  setProfile(profile: Profile): void;
  /** Rolls back to what the service holds after a refusal. */
  refreshProfile(): Promise<void>;
  onFailed(): void;
}

/**
 * Flips a calendar flag optimistically; a refusal shows the error and reloads
 * the profile. A calendar the profile does not hold is left alone.
 */
export async function setCalendarFlag(
  deps: FlagDeps,
  calendarId: string,
  flag: CalendarFlag,
  value: boolean,
): Promise<void> {
  await patchCalendar(deps, calendarId, { [flag]: value });
}

/** Sets a calendar's default reminders the same way. */
export async function setCalendarReminders(
  deps: FlagDeps,
  calendarId: string,
  field: CalendarReminderField,
  list: ReminderSetting[],
): Promise<void> {
  await patchCalendar(deps, calendarId, { [field]: list });
}

async function patchCalendar(
  deps: FlagDeps,
  calendarId: string,
  fields: Partial<CalendarInfo>,
): Promise<void> {
  const profile = deps.getProfile();
  if (!profile?.accounts.some((a) => a.calendars.some((c) => c.id === calendarId))) return;
  deps.setProfile(withCalendarFields(profile, calendarId, fields));
  try {
    const reply = await fetch(
      `/api/calendars/${encodeURIComponent(calendarId)}`,
      jsonInit("PATCH", fields),
    );
    if (reply.ok) return;
  } catch {
    // Same handling as a refusal.
  }
  deps.onFailed();
  await deps.refreshProfile();
}
