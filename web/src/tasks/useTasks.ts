// The task data of the shell and every operation on it: loading (counter-ordered,
// with the refresh button and the first-sync poll), completing, reopening, adding,
// habit check-ins and list visibility.
import { useCallback, useEffect, useRef, useState } from "react";
import { dateInZone, type Instant, type Zone } from "../calendar/time";
import { track } from "../foundation/analytics";
import type { MessageKey } from "../foundation/shell/translate";
import { applyCheckin, dayStamp, type HabitAction } from "./habits";
import {
  EMPTY_TASK_DATA,
  type Completion,
  type Habit,
  type PendingTask,
  type Task,
  type TaskConnection,
  type TaskData,
} from "./model";

export { EMPTY_TASK_DATA, type PendingTask, type TaskData } from "./model";

const FIRST_SYNC_POLL_MS = 5_000;
const FIRST_SYNC_POLL_LIMIT = 24;
const REFRESH_TIMEOUT_MS = 15_000;
const JUST_SYNCED_MS = 3_000;
export const PENDING_LIFETIME_MS = 30_000;
/** How long a task that just arrived for a pending row stays highlighted. */
export const JUST_ADDED_MS = 2_000;

export interface NewTask {
  listId: string;
  title: string;
  due?: string;
  repeat?: string;
}

export interface TaskOps {
  connections: readonly TaskConnection[];
  /** The display zone at the time of the operation. */
  zone(): Zone;
  /** Shows an error toast with a catalogue key. */
  toast(key: MessageKey): void;
}

export interface TasksState {
  data: TaskData;
  failed: boolean;
  refreshing: boolean;
  justSynced: boolean;
  pending: PendingTask[];
  /** The id of the task that just replaced a pending row, while it is highlighted. */
  justAdded: string | null;
  addPending(task: PendingTask): void;
  /** Removes the pending task with this id; an unknown id changes nothing. */
  dropPending(id: string): void;
  /** Loads the task data; resolves to false when the load failed. */
  load(refresh?: boolean): Promise<boolean>;
  reloadIfRequested(): void;
  /** Loads once when the data was never requested in this page (connections tab). */
  loadIfNeverRequested(): void;
  refresh(): void;
  complete(task: Task): void;
  reopen(taskId: string): void;
  add(task: NewTask): void;
  checkin(habit: Habit, action: HabitAction): void;
  /** Hides or shows a list (connections settings). */
  toggleListVisibility(listId: string): void;
}

type Outcome = "ok" | "gone" | "refused" | "network";

async function send(method: string, path: string, body: unknown): Promise<Outcome> {
  try {
    const reply = await fetch(path, {
      method,
      headers: { "content-type": "application/json" },
      body: JSON.stringify(body),
    });
    if (reply.ok) return "ok";
    return reply.status === 404 ? "gone" : "refused";
  } catch {
    return "network";
  }
}

const nowInstant = (): Instant => new Date().toISOString().replace(/\.\d+Z$/, "Z");

/** The shell's task data, with the rail's refresh and the first-sync poll. */
export function useTasks(
  signedIn: boolean,
  railOpen: boolean,
  hasUsableConnection: boolean,
  ops?: TaskOps,
): TasksState {
  const [data, setData] = useState<TaskData>(EMPTY_TASK_DATA);
  const [failed, setFailed] = useState(false);
  const [refreshing, setRefreshing] = useState(false);
  const [justSynced, setJustSynced] = useState(false);
  const [pending, setPending] = useState<PendingTask[]>([]);
  const [justAdded, setJustAdded] = useState<string | null>(null);
  const justAddedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const counter = useRef(0);
  const requested = useRef(false);
  const lastSynced = useRef<number | null>(null);
  const inFlightLists = useRef(new Map<string, boolean>());
  const refreshWatch = useRef<{ from: number; timer?: ReturnType<typeof setTimeout> } | null>(null);
  const justTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const opsRef = useRef(ops);
  useEffect(() => {
    opsRef.current = ops;
  });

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
        const next: TaskData = {
          lists: body.lists ?? [],
          tasks: body.tasks ?? [],
          lastSyncedAt: body.lastSyncedAt ?? null,
          recentCompletions: body.recentCompletions ?? [],
          habits: body.habits ?? [],
          recentCheckins: body.recentCheckins ?? [],
        };
        // A visibility change still on its way wins over what the service knew.
        next.lists = next.lists.map((l) =>
          inFlightLists.current.has(l.id)
            ? { ...l, hidden: inFlightLists.current.get(l.id) as boolean }
            : l,
        );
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

  // A pending row goes once its task shows up open in the same list; the task
  // that came in for it is the rail's to reveal, for a moment.
  const pendingRef = useRef(pending);
  pendingRef.current = pending;
  useEffect(() => {
    const arrivedFor = (p: PendingTask) =>
      data.tasks.find(
        (t) => t.listId === p.listId && t.title === p.title && t.status !== "completed",
      );
    const arrived = pendingRef.current.map(arrivedFor).filter((t) => t !== undefined);
    if (arrived.length === 0) return;
    setPending((list) => {
      const kept = list.filter((p) => arrivedFor(p) === undefined);
      return kept.length === list.length ? list : kept;
    });
    setJustAdded(arrived[arrived.length - 1].id);
    clearTimeout(justAddedTimer.current);
    justAddedTimer.current = setTimeout(() => setJustAdded(null), JUST_ADDED_MS);
  }, [data.tasks]);
  useEffect(() => () => clearTimeout(justAddedTimer.current), []);

  const reloadIfRequested = useCallback(() => {
    if (requested.current) void load();
  }, [load]);

  const loadIfNeverRequested = useCallback(() => {
    if (!requested.current) void load();
  }, [load]);

  const addPending = useCallback((task: PendingTask) => setPending((list) => [...list, task]), []);
  const dropPending = useCallback(
    (id: string) =>
      setPending((list) =>
        list.some((p) => p.id === id) ? list.filter((p) => p.id !== id) : list,
      ),
    [],
  );

  const toast = (key: MessageKey) => opsRef.current?.toast(key);

  const settle = async (
    request: Promise<Outcome>,
    refusedKey: MessageKey,
    networkKey: MessageKey = refusedKey,
  ) => {
    const outcome = await request;
    if (outcome === "ok") return;
    if (outcome === "network") toast(networkKey);
    else if (outcome === "refused") toast(refusedKey);
    void load();
  };

  const complete = (task: Task) => {
    const conn = opsRef.current?.connections.find((c) => c.id === task.connectionId);
    const now = nowInstant();
    setData((d) => {
      const list = d.lists.find((l) => l.id === task.listId);
      const completion: Completion = {
        id: `optimistic-${task.id}`,
        kind: "task",
        title: task.title,
        notes: task.notes ?? null,
        at: now,
        source: conn?.provider ?? "google-tasks",
        listName: list?.title ?? null,
        inferred: false,
        taskId: task.id,
      };
      return {
        ...d,
        tasks: d.tasks.map((t) =>
          t.id === task.id ? { ...t, status: "completed", completedAt: now } : t,
        ),
        recentCompletions: [completion, ...d.recentCompletions],
      };
    });
    void settle(
      send("PATCH", `/api/tasks/${task.id}`, { status: "completed" }),
      "err.taskComplete",
      "err.taskNetwork",
    );
  };

  const reopen = (taskId: string) => {
    setData((d) => ({
      ...d,
      tasks: d.tasks.map((t) =>
        t.id === taskId ? { ...t, status: "needsAction", completedAt: null } : t,
      ),
      recentCompletions: d.recentCompletions.filter((c) => c.taskId !== taskId),
    }));
    void settle(
      send("PATCH", `/api/tasks/${taskId}`, { status: "needsAction" }),
      "err.taskReopen",
      "err.taskNetwork",
    );
  };

  const add = (task: NewTask) => {
    const id = `pending-${crypto.randomUUID()}`;
    addPending({ id, listId: task.listId, title: task.title });
    setTimeout(() => dropPending(id), PENDING_LIFETIME_MS);
    void send("POST", "/api/tasks", {
      ...task,
      timeZone: opsRef.current?.zone(),
      pendingId: id,
    }).then((outcome) => {
      if (outcome === "ok") return;
      dropPending(id);
      toast(outcome === "network" ? "err.taskNetwork" : "err.taskCreate");
    });
  };

  const checkin = (habit: Habit, action: HabitAction) => {
    const zone = opsRef.current?.zone() ?? "UTC";
    const now = nowInstant();
    setData((d) => {
      const current = d.habits.find((h) => h.id === habit.id) ?? habit;
      const next = applyCheckin(current, d.recentCheckins, action, now, zone);
      return {
        ...d,
        habits: d.habits.map((h) => (h.id === habit.id ? next.habit : h)),
        recentCheckins: next.checkins,
      };
    });
    const stamp = dayStamp(dateInZone(zone, now));
    const body = action === "skip" ? { stamp, skipped: true } : { stamp, done: action === "done" };
    const key: MessageKey =
      action === "done"
        ? "err.habitCheckin"
        : action === "skip"
          ? "err.habitSkip"
          : "err.habitClear";
    void settle(send("POST", `/api/habits/${habit.id}/checkin`, body), key);
  };

  const toggleListVisibility = (listId: string) => {
    const list = data.lists.find((l) => l.id === listId);
    if (!list) return;
    const hidden = !list.hidden;
    inFlightLists.current.set(listId, hidden);
    const put = (value: boolean) =>
      setData((d) => ({
        ...d,
        lists: d.lists.map((l) => (l.id === listId ? { ...l, hidden: value } : l)),
      }));
    put(hidden);
    void send("PATCH", `/api/tasklists/${listId}`, { hidden }).then((outcome) => {
      if (inFlightLists.current.get(listId) === hidden) inFlightLists.current.delete(listId);
      if (outcome === "ok") return;
      put(!hidden);
      toast("err.listUpdate");
    });
  };

  return {
    data,
    failed,
    refreshing,
    justSynced,
    pending,
    justAdded,
    addPending,
    dropPending,
    load,
    reloadIfRequested,
    loadIfNeverRequested,
    refresh,
    complete,
    reopen,
    add,
    checkin,
    toggleListVisibility,
  };
}
