// The task data as the service sends it, and the provider table.
import type { Instant, IsoDate } from "../calendar/time";

export type ProviderId = "google-tasks" | "ticktick";

export interface Provider {
  name: string;
  mark: string;
  reconnectPath: string;
}

export const PROVIDERS: Record<ProviderId, Provider> = {
  "google-tasks": { name: "Google Tasks", mark: "G", reconnectPath: "/auth/google/start?tasks=1" },
  ticktick: { name: "TickTick", mark: "T", reconnectPath: "/auth/ticktick/start" },
};

export function providerOf(id: string | undefined): Provider | undefined {
  return id === "google-tasks" || id === "ticktick" ? PROVIDERS[id] : undefined;
}

export interface TaskConnection {
  id: string;
  provider: string;
  accountId?: string | null;
  displayName: string;
  needsReauth: boolean;
  needsWriteScope: boolean;
  lastSyncedAt: number | null;
}

/** Grants reading only: completing and adding are refused. */
export function isReadOnly(c: TaskConnection): boolean {
  return c.needsWriteScope && !c.needsReauth;
}

export interface TaskList {
  id: string;
  connectionId: string;
  title: string;
  hidden: boolean;
  providerListId: string;
}

export interface Task {
  id: string;
  listId: string;
  connectionId: string;
  providerTaskId: string;
  parentId?: string | null;
  title: string;
  notes?: string | null;
  tags?: string | null;
  priority?: number | null;
  due?: string | null;
  dueHasTime?: boolean;
  status: string;
  completedAt?: string | null;
  sortOrder?: string | null;
  subtaskProgress?: { done: number; total: number } | null;
}

export interface Completion {
  id: string;
  kind: string;
  title: string;
  at: Instant;
  source: string;
  listName?: string | null;
  notes?: string | null;
  inferred?: boolean;
  taskId?: string;
}

export interface Habit {
  id: string;
  connectionId: string;
  providerHabitId: string;
  name: string;
  type: string;
  goal?: number | null;
  unit?: string | null;
  totalCheckIns: number;
  repeatRule?: string | null;
  targetStartDate?: string | number | null;
  exDates?: (string | number)[] | null;
}

export interface HabitCheckin {
  connectionId?: string;
  habitId: string;
  at: Instant;
  value?: number;
  skipped?: boolean;
}

export interface TaskData {
  lists: TaskList[];
  tasks: Task[];
  lastSyncedAt: number | null;
  recentCompletions: Completion[];
  habits: Habit[];
  recentCheckins: HabitCheckin[];
}

export const EMPTY_TASK_DATA: TaskData = {
  lists: [],
  tasks: [],
  lastSyncedAt: null,
  recentCompletions: [],
  habits: [],
  recentCheckins: [],
};

/** A task sent for creation, shown until the service has it, refuses it or 30 s pass. */
export interface PendingTask {
  id: string;
  listId: string;
  title: string;
}

export type { IsoDate };
