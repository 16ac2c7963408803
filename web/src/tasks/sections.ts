// Sorting open tasks into the rail's sections, and the labels of their due dates.
import { dateInZone, type IsoDate, type Zone } from "../calendar/time";
import type { Completion, Task, TaskList } from "./model";

export type SectionKey = "overdue" | "today" | "upcoming" | "nodue";

export interface RailEntry {
  task: Task;
  sub: boolean;
}

export interface TaskSection {
  key: SectionKey;
  entries: RailEntry[];
}

/** The calendar date a task is due on, in the display zone; none without a due. */
export function dueDateOf(task: Task, zone: Zone): IsoDate | undefined {
  if (!task.due) return undefined;
  if (task.dueHasTime) {
    try {
      return dateInZone(zone, task.due);
    } catch {
      return task.due.slice(0, 10);
    }
  }
  return task.due.slice(0, 10);
}

const numeric = new Intl.Collator(undefined, { numeric: true });

/** Missing orders sort last; present ones compare as text with numbers as numbers. */
export function compareSortOrder(a?: string | null, b?: string | null): number {
  const hasA = a !== undefined && a !== null;
  const hasB = b !== undefined && b !== null;
  if (!hasA && !hasB) return 0;
  if (!hasA) return 1;
  if (!hasB) return -1;
  return numeric.compare(a, b);
}

const byTitle = (a: Task, b: Task) => a.title.localeCompare(b.title);

const orderThenTitle = (a: Task, b: Task) =>
  compareSortOrder(a.sortOrder, b.sortOrder) || byTitle(a, b);

const dueThenOrder = (a: Task, b: Task) =>
  (a.due ?? "") < (b.due ?? "")
    ? -1
    : (a.due ?? "") > (b.due ?? "")
      ? 1
      : compareSortOrder(a.sortOrder, b.sortOrder);

/** Sub-tasks sit under their parent only when the parent is in the same section. */
function nest(sorted: Task[]): RailEntry[] {
  const key = (connectionId: string, providerId: string) => `${connectionId}\u0000${providerId}`;
  const here = new Set(sorted.map((t) => key(t.connectionId, t.providerTaskId)));
  const children = new Map<string, Task[]>();
  const top: Task[] = [];
  for (const t of sorted) {
    const parent = t.parentId ? key(t.connectionId, t.parentId) : undefined;
    if (parent && parent !== key(t.connectionId, t.providerTaskId) && here.has(parent)) {
      children.set(parent, [...(children.get(parent) ?? []), t]);
    } else {
      top.push(t);
    }
  }
  const out: RailEntry[] = [];
  const placed = new Set<string>();
  const visit = (t: Task, sub: boolean) => {
    if (placed.has(t.id)) return;
    placed.add(t.id);
    out.push({ task: t, sub });
    for (const c of children.get(key(t.connectionId, t.providerTaskId)) ?? []) visit(c, true);
  };
  for (const t of top) visit(t, false);
  // A parent cycle leaves tasks unplaced; they still show, top-level.
  for (const t of sorted) visit(t, false);
  return out;
}

/** The open tasks of visible lists in their sections; empty sections are left out. */
export function buildSections(
  tasks: readonly Task[],
  lists: readonly TaskList[],
  today: IsoDate,
  zone: Zone,
): TaskSection[] {
  const hidden = new Set(lists.filter((l) => l.hidden).map((l) => l.id));
  const groups: Record<SectionKey, Task[]> = { overdue: [], today: [], upcoming: [], nodue: [] };
  for (const t of tasks) {
    if (hidden.has(t.listId) || t.status === "completed") continue;
    const due = dueDateOf(t, zone);
    if (due === undefined) groups.nodue.push(t);
    else if (due < today) groups.overdue.push(t);
    else if (due === today) groups.today.push(t);
    else groups.upcoming.push(t);
  }
  const sorters: Record<SectionKey, (a: Task, b: Task) => number> = {
    overdue: orderThenTitle,
    today: orderThenTitle,
    upcoming: dueThenOrder,
    nodue: orderThenTitle,
  };
  return (Object.keys(groups) as SectionKey[])
    .filter((k) => groups[k].length > 0)
    .map((k) => ({ key: k, entries: nest([...groups[k]].sort(sorters[k])) }));
}

/** Whole days from `from` to `to`, both calendar dates. */
export function daysBetween(from: IsoDate, to: IsoDate): number {
  const utc = (d: IsoDate) =>
    Date.UTC(Number(d.slice(0, 4)), Number(d.slice(5, 7)) - 1, Number(d.slice(8, 10)));
  return Math.round((utc(to) - utc(from)) / 86_400_000);
}

export type DueLabel =
  | { kind: "absolute"; date: IsoDate; overdue: boolean; timed: boolean }
  | { kind: "yesterday" | "today" | "tomorrow"; overdue: boolean; timed: boolean }
  | { kind: "daysAgo"; days: number; overdue: true; timed: boolean }
  | { kind: "weekday"; date: IsoDate; overdue: false; timed: boolean };

/** Which label a due date gets, seen from today. */
export function dueLabel(due: IsoDate, today: IsoDate, timed: boolean): DueLabel {
  const d = daysBetween(today, due);
  if (d <= -14 || d >= 7) return { kind: "absolute", date: due, overdue: d < 0, timed };
  if (d === -1) return { kind: "yesterday", overdue: true, timed };
  if (d < -1) return { kind: "daysAgo", days: -d, overdue: true, timed };
  if (d === 0) return { kind: "today", overdue: false, timed };
  if (d === 1) return { kind: "tomorrow", overdue: false, timed };
  return { kind: "weekday", date: due, overdue: false, timed };
}

/** Completions of today (in the display zone) and the earlier ones, order kept. */
export function splitCompletions(
  completions: readonly Completion[],
  today: IsoDate,
  zone: Zone,
): { today: Completion[]; earlier: Completion[] } {
  const out = { today: [] as Completion[], earlier: [] as Completion[] };
  for (const c of completions) {
    let day: string;
    try {
      day = dateInZone(zone, c.at);
    } catch {
      day = "";
    }
    (day === today ? out.today : out.earlier).push(c);
  }
  return out;
}

/** The strings of a task's JSON tag list; anything unreadable gives none. */
export function parseTags(tags: string | null | undefined): string[] {
  if (!tags) return [];
  try {
    const v: unknown = JSON.parse(tags);
    return Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : [];
  } catch {
    return [];
  }
}
