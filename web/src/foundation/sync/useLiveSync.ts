import { useEffect, useRef } from "react";
import { connectLiveSync } from "./liveSync";
import { maybeSync, POLL_INTERVAL_MS, type SyncDeps } from "./syncRequest";

export interface LiveSyncDeps {
  reloadEvents(): Promise<void> | void;
  reloadAnnotations(): void;
  /** Reloads the task data when it has been requested before in this page. */
  reloadTasksIfRequested(): void;
  refreshProfile(): Promise<void> | void;
  onSyncSignal(atMs: number): void;
  onTaskCreateFailed(pendingId: string): void;
}

/** While signed in: the change socket, and sync requests on focus, visibility and (without push) a timer. */
export function useLiveSync(signedIn: boolean, push: boolean, deps: LiveSyncDeps): void {
  const ref = useRef(deps);
  useEffect(() => {
    ref.current = deps;
  });

  useEffect(() => {
    if (!signedIn) return;
    return connectLiveSync({
      onChange() {
        const d = ref.current;
        d.onSyncSignal(Date.now());
        void d.reloadEvents();
        d.reloadAnnotations();
        d.reloadTasksIfRequested();
        void d.refreshProfile();
      },
      onReconnected() {
        void ref.current.reloadEvents();
        ref.current.reloadTasksIfRequested();
      },
      onTaskCreateFailed: (pendingId) => ref.current.onTaskCreateFailed(pendingId),
    });
  }, [signedIn]);

  useEffect(() => {
    if (!signedIn) return;
    const syncDeps: SyncDeps = {
      reloadEvents: () => ref.current.reloadEvents(),
      refreshProfile: () => ref.current.refreshProfile(),
      onSynced: (at) => ref.current.onSyncSignal(at),
    };
    const check = () => maybeSync(syncDeps, document.visibilityState === "visible");
    check();
    window.addEventListener("focus", check);
    document.addEventListener("visibilitychange", check);
    const poll = push ? undefined : setInterval(check, POLL_INTERVAL_MS);
    return () => {
      window.removeEventListener("focus", check);
      document.removeEventListener("visibilitychange", check);
      clearInterval(poll);
    };
  }, [signedIn, push]);
}
