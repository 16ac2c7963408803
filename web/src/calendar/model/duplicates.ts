import { isWritableEvent } from "./helpers";
import type { CalendarEvent } from "./types";

// Characters that may follow a shorter title inside a longer one for both to
// still name the same meeting ("Standup – Team A", "standup (remote)").
const TITLE_SEPARATORS = new Set([" ", "|", "-", "–", "—", "(", ":", "·", "｜", "（", "：", "、"]);

/** Whether two titles name the same meeting. */
export function sameMeetingTitle(a: string, b: string): boolean {
  const x = a.trim().toLowerCase();
  const y = b.trim().toLowerCase();
  if (x === y) return true;
  const [shorter, longer] = x.length <= y.length ? [x, y] : [y, x];
  if (shorter.length < 4 || !longer.startsWith(shorter)) return false;
  return TITLE_SEPARATORS.has(longer.charAt(shorter.length));
}

function duplicateKey(ev: CalendarEvent): string | null {
  if (ev.allDay) return `d|${ev.startWall}|${ev.endWall}`;
  if (!ev.startUtc || !ev.endUtc) return null;
  return `t|${ev.startUtc}|${ev.endUtc}`;
}

// Writable copies first, then busy before free, then by id as text.
function compareForMerge(a: CalendarEvent, b: CalendarEvent): number {
  const w = Number(isWritableEvent(b)) - Number(isWritableEvent(a));
  if (w !== 0) return w;
  const busy = Number(b.busy) - Number(a.busy);
  if (busy !== 0) return busy;
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0;
}

interface Cluster {
  main: CalendarEvent;
  calendars: Set<string>;
  joined: CalendarEvent[];
}

/**
 * Merges copies of one meeting held in different calendars into a single entry
 * carrying the others in `duplicates`. Returns the input itself when nothing merged.
 */
export function markDuplicates(events: CalendarEvent[]): CalendarEvent[] {
  const groups = new Map<string, number[]>();
  events.forEach((ev, i) => {
    const key = duplicateKey(ev);
    if (key === null) return;
    const group = groups.get(key);
    if (group) group.push(i);
    else groups.set(key, [i]);
  });

  const replaced = new Map<number, CalendarEvent>();
  const removed = new Set<number>();
  for (const indices of groups.values()) {
    if (indices.length < 2) continue;
    const sorted = [...indices].sort((i, j) => compareForMerge(events[i], events[j]));
    const clusters: { cluster: Cluster; index: number }[] = [];
    const joinedIndices: number[] = [];
    for (const i of sorted) {
      const ev = events[i];
      const home = clusters.find(
        ({ cluster }) =>
          !cluster.calendars.has(ev.calendarId) && sameMeetingTitle(cluster.main.title, ev.title),
      );
      if (home) {
        home.cluster.calendars.add(ev.calendarId);
        home.cluster.joined.push(ev);
        joinedIndices.push(i);
      } else {
        clusters.push({
          cluster: { main: ev, calendars: new Set([ev.calendarId]), joined: [] },
          index: i,
        });
      }
    }
    for (const { cluster, index } of clusters) {
      if (cluster.joined.length > 0)
        replaced.set(index, { ...cluster.main, duplicates: cluster.joined });
    }
    for (const i of joinedIndices) removed.add(i);
  }

  if (replaced.size === 0) return events;
  const out: CalendarEvent[] = [];
  events.forEach((ev, i) => {
    if (removed.has(i)) return;
    out.push(replaced.get(i) ?? ev);
  });
  return out;
}

/** The event with this id, or the merged entry that carries it among its copies. */
export function findEvent(events: CalendarEvent[], id: string): CalendarEvent | undefined {
  return (
    events.find((ev) => ev.id === id) ??
    events.find((ev) => ev.duplicates?.some((d) => d.id === id) ?? false)
  );
}
