import type { KeyboardEvent as ReactKeyboardEvent } from "react";
import { isComposing } from "../../foundation/shell/ime";
import type { TimedItem } from "./dayItems";

/** One keyboard step of an edit: a quarter hour, or a day across. */
export const KEY_STEP_MINUTES = 15;
const DAY_MINUTES = 1440;

/** Where focus goes for a navigation key, as a position in the day columns. */
export type FocusMove =
  { kind: "item"; key: string } | { kind: "page"; direction: -1 | 1 } | { kind: "none" };

/** What a keyboard edit asks of the grid: a new day offset and span for the item. */
export interface KeyEdit {
  dayDelta: number;
  start: number;
  end: number;
  edge: "card" | "end";
}

/** The items of each day column in time order, so Up and Down follow the clock. */
export function byTime(columns: readonly (readonly TimedItem[])[]): TimedItem[][] {
  return columns.map((items) =>
    [...items].sort((a, b) => a.start - b.start || a.end - b.end || (a.key < b.key ? -1 : 1)),
  );
}

function locate(columns: readonly TimedItem[][], key: string): [number, number] | null {
  for (let d = 0; d < columns.length; d++) {
    const i = columns[d].findIndex((item) => item.key === key);
    if (i >= 0) return [d, i];
  }
  return null;
}

/** The item that holds the grid's one Tab stop: the remembered one, else today's first, else the first. */
export function tabStop(
  columns: readonly TimedItem[][],
  remembered: string | null,
  todayIndex: number,
): string | null {
  if (remembered && locate(columns, remembered)) return remembered;
  const today = todayIndex >= 0 ? columns[todayIndex]?.[0] : undefined;
  if (today) return today.key;
  for (const items of columns) if (items.length > 0) return items[0].key;
  return null;
}

/**
 * Where a navigation key moves focus from the item `key`: Up and Down by time
 * within the day, Left and Right to the nearest start on the next day that has
 * events, Home and End to the day's first and last, Page Up and Page Down to
 * the previous or next view.
 */
export function navigate(columns: readonly TimedItem[][], key: string, pressed: string): FocusMove {
  const at = locate(columns, key);
  if (!at) return { kind: "none" };
  const [d, i] = at;
  const day = columns[d];
  const to = (item: TimedItem | undefined): FocusMove =>
    item ? { kind: "item", key: item.key } : { kind: "none" };
  switch (pressed) {
    case "ArrowUp":
      return to(day[i - 1]);
    case "ArrowDown":
      return to(day[i + 1]);
    case "Home":
      return to(day[0]);
    case "End":
      return to(day[day.length - 1]);
    case "ArrowLeft":
    case "ArrowRight": {
      const step = pressed === "ArrowLeft" ? -1 : 1;
      const from = day[i].start;
      for (let n = d + step; n >= 0 && n < columns.length; n += step) {
        if (columns[n].length === 0) continue;
        let best = columns[n][0];
        for (const item of columns[n])
          if (Math.abs(item.start - from) < Math.abs(best.start - from)) best = item;
        return to(best);
      }
      return { kind: "none" };
    }
    case "PageUp":
      return { kind: "page", direction: -1 };
    case "PageDown":
      return { kind: "page", direction: 1 };
    default:
      return { kind: "none" };
  }
}

/**
 * The edit a key with Alt asks for: Up and Down move the item a quarter hour,
 * Left and Right a day, and with Shift as well Up and Down move its end. Null
 * when the key is no edit or the edit would leave the day or empty the item.
 */
export function keyEdit(
  item: Pick<TimedItem, "start" | "end">,
  e: Pick<KeyboardEvent, "key" | "altKey" | "shiftKey" | "metaKey" | "ctrlKey">,
): KeyEdit | null {
  if (!e.altKey || e.metaKey || e.ctrlKey) return null;
  const { start, end } = item;
  const q = KEY_STEP_MINUTES;
  if (e.shiftKey) {
    if (e.key === "ArrowUp")
      return end - q >= start + q ? { dayDelta: 0, start, end: end - q, edge: "end" } : null;
    if (e.key === "ArrowDown")
      return end + q <= DAY_MINUTES ? { dayDelta: 0, start, end: end + q, edge: "end" } : null;
    return null;
  }
  switch (e.key) {
    case "ArrowUp":
      return start - q >= 0 ? { dayDelta: 0, start: start - q, end: end - q, edge: "card" } : null;
    case "ArrowDown":
      return end + q <= DAY_MINUTES
        ? { dayDelta: 0, start: start + q, end: end + q, edge: "card" }
        : null;
    case "ArrowLeft":
      return { dayDelta: -1, start, end, edge: "card" };
    case "ArrowRight":
      return { dayDelta: 1, start, end, edge: "card" };
    default:
      return null;
  }
}

/** The slot N or C creates at from a focused item: an hour from its end, kept inside the day. */
export function slotAfter(item: Pick<TimedItem, "end">): [number, number] {
  const start = Math.min(item.end, DAY_MINUTES - 60);
  return [start, start + 60];
}

/** Whether a key event is one the grid leaves alone (a composition, or Control/Command held). */
export function ignoredKey(e: ReactKeyboardEvent): boolean {
  return isComposing(e.nativeEvent) || e.metaKey || e.ctrlKey;
}
