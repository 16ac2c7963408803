import { useReducer, useState } from "react";
import { useLiveSync } from "./useLiveSync";

/**
 * Live sync as the shell uses it: what each notice reloads, the time of the
 * last signal (for the settings' sync status), and a counter every event
 * notice bumps so the reminders are asked for again.
 */
export function useShellSync(o: {
  signedIn: boolean;
  push: boolean;
  reloadEvents(): void;
  reloadAnnotations(): void;
  reloadTasksIfRequested(): void;
  refreshProfile(): void;
  onTaskCreateFailed(pendingId: string): void;
}): { lastSyncSignal: number | null; alertSignal: number } {
  const [lastSyncSignal, setLastSyncSignal] = useState<number | null>(null);
  const [alertSignal, bumpAlerts] = useReducer((n: number) => n + 1, 0);
  useLiveSync(o.signedIn, o.push, {
    reloadEvents: () => {
      o.reloadEvents();
      bumpAlerts();
    },
    reloadAnnotations: o.reloadAnnotations,
    reloadTasksIfRequested: o.reloadTasksIfRequested,
    refreshProfile: o.refreshProfile,
    onSyncSignal: setLastSyncSignal,
    onTaskCreateFailed: o.onTaskCreateFailed,
  });
  return { lastSyncSignal, alertSignal };
}
