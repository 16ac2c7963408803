export const SYNC_GATE_MS = 60_000;
export const POLL_INTERVAL_MS = 300_000;

/** Whether a sync request may go out now. */
export function syncCheckPasses(visible: boolean, lastRequestMs: number, nowMs: number): boolean {
  return visible && nowMs - lastRequestMs >= SYNC_GATE_MS;
}

// Both survive sign-out for the life of the page.
let lastSyncRequest = 0;

export interface SyncDeps {
  reloadEvents(): Promise<void> | void;
  refreshProfile(): Promise<void> | void;
  onSynced(atMs: number): void;
  now?: () => number;
}

/** Asks the service to pull from the providers at once, then reloads what is visible. */
export async function requestSync(deps: SyncDeps): Promise<void> {
  const now = deps.now ?? Date.now;
  lastSyncRequest = now();
  let reply: Response;
  try {
    reply = await fetch("/api/sync", { method: "POST" });
  } catch {
    return;
  }
  if (reply.ok) deps.onSynced(now());
  await Promise.all([deps.reloadEvents(), deps.refreshProfile()]);
}

/** Runs the sync check: visible page and the gate passed. */
export function maybeSync(deps: SyncDeps, visible: boolean): boolean {
  const now = (deps.now ?? Date.now)();
  if (!syncCheckPasses(visible, lastSyncRequest, now)) return false;
  void requestSync(deps);
  return true;
}

export function resetSyncGateForTests(): void {
  lastSyncRequest = 0;
}
