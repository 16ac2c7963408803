/** A calendar of a connected account, with the user's flags on it. */
export interface CalendarInfo {
  id: string;
  summary: string;
  color: string;
  accessRole: string;
  isPrimary: boolean;
  hidden: boolean;
  informational: boolean;
  /** The provider's own name and colour; `summary` and `color` may be the user's. */
  providerSummary?: string;
  providerColor?: string;
  /** Reminders of the calendar's events that have none of their own (missing: none). */
  defaultReminders?: ReminderSetting[];
  defaultAllDayReminders?: ReminderSetting[];
}

/** As the event record's reminders (kept apart so the session needs no calendar import). */
export type ReminderSetting = { minutesBefore: number } | { daysBefore: number; at: string };

export interface Account {
  id: string;
  email: string;
  displayName: string;
  isPrimary: boolean;
  needsReauth: boolean;
  lastSyncedAt: number | null;
  calendars: CalendarInfo[];
}

export interface Connection {
  id: string;
  provider: "google-tasks" | "ticktick";
  accountId?: string | null;
  displayName: string;
  needsReauth: boolean;
  needsWriteScope: boolean;
  lastSyncedAt: number | null;
}

/** The reply of GET /api/me. */
export interface Profile {
  userId: string;
  push: boolean;
  degraded: boolean;
  accounts: Account[];
  connections?: Connection[] | null;
  maps: boolean;
  jpTransit: boolean;
}

export interface MoveOffer {
  token: string;
  email: string;
}

export interface SessionState {
  profile: Profile | null;
  loading: boolean;
  serviceDown: boolean;
  authError: string | null;
  moveOffer: MoveOffer | null;
  welcome: boolean;
  contacts: boolean;
  linkedEmail: string | null;
}

export const INITIAL_SESSION: SessionState = {
  profile: null,
  loading: true,
  serviceDown: false,
  authError: null,
  moveOffer: null,
  welcome: false,
  contacts: false,
  linkedEmail: null,
};

/** Which screen the window shows, decided in this order on every render. */
export type SessionScreen = "linked" | "splash" | "serviceDown" | "signIn" | "main";

export function sessionScreen(s: SessionState): SessionScreen {
  if (s.linkedEmail !== null) return "linked";
  if (s.loading) return "splash";
  if (s.serviceDown) return "serviceDown";
  if (!s.profile) return "signIn";
  return "main";
}
