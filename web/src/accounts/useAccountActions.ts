import { useEffect, useMemo, useRef } from "react";
import type { Profile } from "../foundation/session/profile";
import type { ReminderSetting } from "../foundation/session/profile";
import {
  setCalendarFlag,
  setCalendarReminders,
  type CalendarFlag,
  type CalendarReminderField,
} from "./calendarFlags";
import {
  disconnectAccount,
  disconnectConnection,
  makePrimary,
  renameAccount,
  type ProfileDeps,
} from "./accountOps";

export interface AccountActionDeps {
  getProfile(): Profile | null;
  setProfile(profile: Profile): void;
  refreshProfile(): Promise<void>;
  loadProfile(): Promise<void>;
  toast: ProfileDeps["toast"];
  /** Reloads the task data after a task connection left. */
  reloadTasks(): void;
}

/**
 * The account, calendar and connection changes, bound to the shell's profile.
 * The handlers keep their identity across renders and use the latest deps.
 */
export function useAccountActions(deps: AccountActionDeps) {
  const latest = useRef(deps);
  useEffect(() => {
    latest.current = deps;
  });
  return useMemo(() => {
    const d: ProfileDeps = {
      getProfile: () => latest.current.getProfile(),
      setProfile: (p) => latest.current.setProfile(p),
      refreshProfile: () => latest.current.refreshProfile(),
      loadProfile: () => latest.current.loadProfile(),
      toast: (key) => latest.current.toast(key),
    };
    return {
      rename: (id: string, name: string) => void renameAccount(d, id, name),
      makePrimary: (id: string) => void makePrimary(d, id),
      disconnectAccount: (id: string) => void disconnectAccount(d, id),
      disconnectConnection: (id: string) =>
        void disconnectConnection(d, id, () => latest.current.reloadTasks()),
      setFlag: (calendarId: string, flag: CalendarFlag, value: boolean) =>
        void setCalendarFlag(
          { ...d, onFailed: () => d.toast("err.changeSave") },
          calendarId,
          flag,
          value,
        ),
      setReminders: (calendarId: string, field: CalendarReminderField, list: ReminderSetting[]) =>
        void setCalendarReminders(
          { ...d, onFailed: () => d.toast("err.changeSave") },
          calendarId,
          field,
          list,
        ),
    };
  }, []);
}
