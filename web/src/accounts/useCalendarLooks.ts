import { useCallback, useEffect, useRef } from "react";
import type { MessageKey } from "../foundation/shell/translate";
import { setCalendarLook, type LookChange, type LookDeps } from "./calendarLook";

export interface CalendarLookDeps extends Omit<LookDeps, "onFailed"> {
  toast(key: MessageKey): void;
}

/** The calendar name and colour change, bound to the shell's profile and events. */
export function useCalendarLooks(deps: CalendarLookDeps): {
  change(calendarId: string, change: LookChange): void;
} {
  const latest = useRef(deps);
  useEffect(() => {
    latest.current = deps;
  });
  const change = useCallback((calendarId: string, look: LookChange) => {
    const d = latest.current;
    void setCalendarLook(
      {
        getProfile: () => latest.current.getProfile(),
        setProfile: (p) => latest.current.setProfile(p),
        refreshProfile: () => latest.current.refreshProfile(),
        setEvents: (update) => latest.current.setEvents(update),
        reloadEvents: () => latest.current.reloadEvents(),
        onFailed: () => d.toast("calendar.saveFailed"),
      },
      calendarId,
      look,
    );
  }, []);
  return { change };
}
