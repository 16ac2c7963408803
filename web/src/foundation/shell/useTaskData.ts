import { useCallback, useEffect, useRef, useState } from "react";
import { track } from "../analytics";

/** The reply of GET /api/tasks; the rail itself reads the details. */
export interface TaskData {
  lists: unknown[];
  tasks: unknown[];
  lastSyncedAt: number | null;
  recentCompletions: unknown[];
  habits: unknown[];
  recentCheckins: unknown[];
}

export const EMPTY_TASK_DATA: TaskData = {
  lists: [],
  tasks: [],
  lastSyncedAt: null,
  recentCompletions: [],
  habits: [],
  recentCheckins: [],
};

/** A task sent for creation, shown until the service has it or refuses it. */
export interface PendingTask {
  id: string;
  listId: string;
  title: string;
}

const FIRST_SYNC_POLL_MS = 5_000;
const FIRST_SYNC_POLL_LIMIT = 24;
const REFRESH_TIMEOUT_MS = 15_000;
const JUST_SYNCED_MS = 3_000;

export interface TaskDataState {
  data: TaskData;
  failed: boolean;
  refreshing: boolean;
  justSynced: boolean;
  pending: PendingTask[];
  addPending(task: PendingTask): void;
  /** Removes the pending task with this id; an unknown id changes nothing. */
  dropPending(id: string): void;
  /** Loads the task data; resolves to false when the load failed. */
  load(refresh?: boolean): Promise<boolean>;
  reloadIfRequested(): void;
  refresh(): void;
}

/** The task data group of the shell, with the rail's refresh and the first-sync poll. */
export function useTaskData(
  signedIn: boolean,
  railOpen: boolean,
  hasUsableConnection: boolean,
): TaskDataState {
  const [data, setData] = useState<TaskData>(EMPTY_TASK_DATA);
  const [failed, setFailed] = useState(false);
  const [refreshing, setRefreshing] = useState(false);
  const [justSynced, setJustSynced] = useState(false);
  const [pending, setPending] = useState<PendingTask[]>([]);
  const counter = useRef(0);
  const requested = useRef(false);
  const lastSynced = useRef<number | null>(null);
  const refreshWatch = useRef<{ from: number; timer?: ReturnType<typeof setTimeout> } | null>(null);
  const justTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const endRefresh = useCallback((succeeded: boolean) => {
    const watch = refreshWatch.current;
    if (!watch) return;
    clearTimeout(watch.timer);
    refreshWatch.current = null;
    setRefreshing(false);
    if (succeeded) {
      setJustSynced(true);
      clearTimeout(justTimer.current);
      justTimer.current = setTimeout(() => setJustSynced(false), JUST_SYNCED_MS);
    }
  }, []);

  const load = useCallback(
    async (refresh = false) => {
      requested.current = true;
      const ticket = ++counter.current;
      try {
        const reply = await fetch(refresh ? "/api/tasks?refresh=1" : "/api/tasks");
        if (!reply.ok || ticket !== counter.current) return reply.ok;
        const body = (await reply.json()) as Partial<TaskData>;
        if (ticket !== counter.current) return true;
        const next = { ...EMPTY_TASK_DATA, ...body };
        setData(next);
        setFailed(false);
        lastSynced.current = next.lastSyncedAt;
        const watch = refreshWatch.current;
        if (watch && (next.lastSyncedAt ?? 0) !== watch.from) endRefresh(true);
        return true;
      } catch {
        if (ticket === counter.current) setFailed(true);
        endRefresh(false);
        return false;
      }
    },
    [endRefresh],
  );

  const refresh = useCallback(() => {
    if (refreshWatch.current) return;
    track("tasks_refreshed");
    setFailed(false);
    setRefreshing(true);
    const watch: { from: number; timer?: ReturnType<typeof setTimeout> } = {
      from: lastSynced.current ?? 0,
    };
    watch.timer = setTimeout(() => {
      if (refreshWatch.current !== watch) return;
      refreshWatch.current = null;
      setRefreshing(false);
      void load();
    }, REFRESH_TIMEOUT_MS);
    refreshWatch.current = watch;
    void load(true);
  }, [load]);

  useEffect(() => {
    if (signedIn && railOpen) void load();
  }, [signedIn, railOpen, load]);

  // Until the first provider sync finishes, look again every few seconds.
  const waiting = signedIn && railOpen && data.lastSyncedAt === null && hasUsableConnection;
  useEffect(() => {
    if (!waiting) return;
    let count = 0;
    const id = setInterval(() => {
      count += 1;
      void load();
      if (count >= FIRST_SYNC_POLL_LIMIT) clearInterval(id);
    }, FIRST_SYNC_POLL_MS);
    return () => clearInterval(id);
  }, [waiting, load]);

  useEffect(
    () => () => {
      clearTimeout(justTimer.current);
      clearTimeout(refreshWatch.current?.timer);
    },
    [],
  );

  const reloadIfRequested = useCallback(() => {
    if (requested.current) void load();
  }, [load]);

  const addPending = useCallback((task: PendingTask) => setPending((list) => [...list, task]), []);
  const dropPending = useCallback(
    (id: string) =>
      setPending((list) =>
        list.some((p) => p.id === id) ? list.filter((p) => p.id !== id) : list,
      ),
    [],
  );

  return {
    data,
    failed,
    refreshing,
    justSynced,
    pending,
    addPending,
    dropPending,
    load,
    reloadIfRequested,
    refresh,
  };
}
