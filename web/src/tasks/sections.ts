// Sorting open tasks into the rail's sections, and the labels of their due dates.
import { cachedDateFormatter, dateInZone, type IsoDate, type Zone } from "../calendar/time";
import type { Completion, Task, TaskList } from "./model";

export type SectionKey = "overdue" | "today" | "upcoming" | "nodue";

export interface RailEntry {
  task: Task;
  sub: boolean;
  /** The task's due date in the display zone, as the section was chosen by. */
  due: IsoDate | undefined;
}

export interface TaskSection {
  key: SectionKey;
  entries: RailEntry[];
}

// Zone ids as the toolkit takes them; the engine would also take offsets.
const ZONE_ID = /^[A-Za-z][A-Za-z0-9_+\-/]*$/;
// The instants the service sends: whole seconds or milliseconds, in UTC.
const PLAIN_INSTANT = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:\.\d{1,3})?)?Z$/;

/**
 * Reads the dates of instants in a zone. The service's own spelling goes through
 * the engine's zone data directly: the same answer as `dateInZone` at a hundredth
 * of its cost, which counts for a rail of a thousand timed tasks. Anything else
 * (offsets, nanoseconds, impossible dates, an unknown zone) takes the toolkit's
 * strict road, errors included.
 */
export function instantDates(zone: Zone): (instant: string) => IsoDate {
  let format: Intl.DateTimeFormat | undefined;
  try {
    format = !ZONE_ID.test(zone)
      ? undefined
      : cachedDateFormatter("en-US", {
          timeZone: zone,
          year: "numeric",
          month: "2-digit",
          day: "2-digit",
        });
  } catch {
    format = undefined;
  }
  return (instant) => {
    const m = format && PLAIN_INSTANT.exec(instant);
    const at = m ? Date.parse(instant) : NaN;
    if (!format || !m || Number.isNaN(at)) return dateInZone(zone, instant);
    const d = new Date(at);
    // Date.parse rolls 31 April over into May; the toolkit refuses it.
    if (
      d.getUTCFullYear() !== Number(m[1]) ||
      d.getUTCMonth() + 1 !== Number(m[2]) ||
      d.getUTCDate() !== Number(m[3])
    ) {
      return dateInZone(zone, instant);
    }
    let year = "";
    let month = "";
    let day = "";
    for (const part of format.formatToParts(d)) {
      if (part.type === "year") year = part.value;
      else if (part.type === "month") month = part.value;
      else if (part.type === "day") day = part.value;
    }
    if (!/^\d{4}$/.test(year) || !/^\d{2}$/.test(month) || !/^\d{2}$/.test(day)) {
      return dateInZone(zone, instant);
    }
    return `${year}-${month}-${day}`;
  };
}

/** The calendar date a task is due on, in the display zone; none without a due. */
export function dueDateOf(
  task: Task,
  zone: Zone,
  dateOf: (instant: string) => IsoDate = instantDates(zone),
): IsoDate | undefined {
  if (!task.due) return undefined;
  if (task.dueHasTime) {
    try {
      return dateOf(task.due);
    } catch {
      return task.due.slice(0, 10);
    }
  }
  return task.due.slice(0, 10);
}

const numeric = new Intl.Collator(undefined, { numeric: true });
const PLAIN_COUNT = /^(?:0|[1-9]\d{0,14})$/;

/** Missing orders sort last; present ones compare as text with numbers as numbers. */
export function compareSortOrder(a?: string | null, b?: string | null): number {
  const hasA = a !== undefined && a !== null;
  const hasB = b !== undefined && b !== null;
  if (!hasA && !hasB) return 0;
  if (!hasA) return 1;
  if (!hasB) return -1;
  // Providers' orders are mostly plain counts, which need no collator to compare.
  if (PLAIN_COUNT.test(a) && PLAIN_COUNT.test(b)) return Math.sign(Number(a) - Number(b));
  return numeric.compare(a, b);
}

// One collator for every comparison: `localeCompare` builds the locale's rules
// afresh on each call, which dominated sorting a long rail.
const titles = new Intl.Collator();

interface Dated {
  task: Task;
  due: IsoDate | undefined;
}

const orderThenTitle = (a: Dated, b: Dated) =>
  compareSortOrder(a.task.sortOrder, b.task.sortOrder) ||
  titles.compare(a.task.title, b.task.title);

const dueThenOrder = (a: Dated, b: Dated) => {
  const x = a.task.due ?? "";
  const y = b.task.due ?? "";
  return x < y ? -1 : x > y ? 1 : compareSortOrder(a.task.sortOrder, b.task.sortOrder);
};

/** Sub-tasks sit under their parent only when the parent is in the same section. */
function nest(sorted: readonly Dated[]): RailEntry[] {
  const key = (connectionId: string, providerId: string) => `${connectionId}\u0000${providerId}`;
  const here = new Set(sorted.map((d) => key(d.task.connectionId, d.task.providerTaskId)));
  const children = new Map<string, Dated[]>();
  const top: Dated[] = [];
  for (const d of sorted) {
    const t = d.task;
    const parent = t.parentId ? key(t.connectionId, t.parentId) : undefined;
    if (parent && parent !== key(t.connectionId, t.providerTaskId) && here.has(parent)) {
      const siblings = children.get(parent);
      if (siblings) siblings.push(d);
      else children.set(parent, [d]);
    } else {
      top.push(d);
    }
  }
  const out: RailEntry[] = [];
  const placed = new Set<string>();
  const visit = (d: Dated, sub: boolean) => {
    if (placed.has(d.task.id)) return;
    placed.add(d.task.id);
    out.push({ task: d.task, sub, due: d.due });
    for (const c of children.get(key(d.task.connectionId, d.task.providerTaskId)) ?? [])
      visit(c, true);
  };
  for (const d of top) visit(d, false);
  // A parent cycle leaves tasks unplaced; they still show, top-level.
  for (const d of sorted) visit(d, false);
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
  const groups: Record<SectionKey, Dated[]> = { overdue: [], today: [], upcoming: [], nodue: [] };
  const dateOf = instantDates(zone);
  for (const task of tasks) {
    if (hidden.has(task.listId) || task.status === "completed") continue;
    const due = dueDateOf(task, zone, dateOf);
    const d = { task, due };
    if (due === undefined) groups.nodue.push(d);
    else if (due < today) groups.overdue.push(d);
    else if (due === today) groups.today.push(d);
    else groups.upcoming.push(d);
  }
  const sorters: Record<SectionKey, (a: Dated, b: Dated) => number> = {
    overdue: orderThenTitle,
    today: orderThenTitle,
    upcoming: dueThenOrder,
    nodue: orderThenTitle,
  };
  return (Object.keys(groups) as SectionKey[])
    .filter((k) => groups[k].length > 0)
    .map((k) => ({ key: k, entries: nest(groups[k].sort(sorters[k])) }));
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
