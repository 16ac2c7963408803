// Arithmetic of the time grid: how timed items share a day column, where they
// are drawn, what they show at a given height, and how gestures map pointer
// positions to minutes. Everything here is pure and measured in minutes of day
// (0..1440) or pixels.

export const HOUR_HEIGHTS = [44, 56, 72, 96] as const;
export type HourHeight = (typeof HOUR_HEIGHTS)[number];
export const DEFAULT_HOUR_HEIGHT: HourHeight = 44;

export const SNAP_MINUTES = 15;
export const DRAG_THRESHOLD_PX = 4;
const MIN_DRAWN_PX = 16;
const CASCADE_THRESHOLD_PX = 18;
const CASCADE_STEP_PX = 16;
const RIGHT_GAP_PX = 14;
const CASCADE_NARROWING_PX = 5;
export const FREE_OVERLAP_INSET_PX = 10;
const COMPACT_PX = 32;
const TINY_PX = 22;
const EXTRA_LINE_PX = 13;
export const Z_CAP = 29;
export const DRAFT_GHOST_MIN_MINUTES = 14;

export function isHourHeight(value: unknown): value is HourHeight {
  return (HOUR_HEIGHTS as readonly unknown[]).includes(value);
}

/** Short events are drawn at least 16 pixels tall, whatever the zoom. */
export function drawnEnd(start: number, end: number, hourHeight: number): number {
  return Math.max(end, start + (MIN_DRAWN_PX * 60) / hourHeight);
}

/** Starts closer than 18 screen pixels put events side by side instead of cascading. */
export function cascadeThreshold(hourHeight: number): number {
  return (CASCADE_THRESHOLD_PX * 60) / hourHeight;
}

export interface Span {
  key: string;
  start: number;
  end: number;
}

export interface Slot {
  column: number;
  columns: number;
  cascade: boolean;
}

/**
 * Groups overlapping items into clusters and gives each a column. A cluster
 * whose consecutive starts are all at least `threshold` apart cascades;
 * otherwise its members stand in equal columns side by side.
 */
export function overlapLayout(items: readonly Span[], threshold: number): Map<string, Slot> {
  const sorted = [...items].sort((a, b) => a.start - b.start || b.end - a.end);
  const out = new Map<string, Slot>();
  let members: { key: string; column: number }[] = [];
  let columnEnds: number[] = [];
  let starts: number[] = [];
  let latestEnd = -Infinity;

  const close = () => {
    if (members.length === 0) return;
    let cascade = true;
    for (let i = 1; i < starts.length; i++) {
      if (starts[i] - starts[i - 1] < threshold) {
        cascade = false;
        break;
      }
    }
    for (const m of members) {
      out.set(m.key, { column: m.column, columns: columnEnds.length, cascade });
    }
    members = [];
    columnEnds = [];
    starts = [];
    latestEnd = -Infinity;
  };

  for (const item of sorted) {
    if (members.length > 0 && item.start >= latestEnd) close();
    let column = columnEnds.findIndex((end) => end <= item.start);
    if (column < 0) {
      column = columnEnds.length;
      columnEnds.push(item.end);
    } else {
      columnEnds[column] = item.end;
    }
    members.push({ key: item.key, column });
    starts.push(item.start);
    latestEnd = Math.max(latestEnd, item.end);
  }
  close();
  return out;
}

export interface Placement {
  /** CSS lengths for the item's left edge and width inside its day column. */
  left: string;
  width: string;
  overlaid: boolean;
}

/** An item's width as a share of its day column less a fixed number of pixels. */
export interface ItemWidth {
  percent: number;
  px: number;
}

/** Horizontal place of an item: cascades shift right by level; side-by-side columns share the width. */
export function placeItem(slot: Slot, inset: number): Placement {
  const { column: c, columns: k, cascade } = slot;
  const w = itemWidth(slot, inset);
  if (cascade) {
    const left = 2 + CASCADE_STEP_PX * c + inset;
    return { left: `${left}px`, width: `calc(100% - ${w.px}px)`, overlaid: inset > 0 || c > 0 };
  }
  const share = 100 / k;
  const shrink = k <= 2 ? RIGHT_GAP_PX / k : 0;
  const offset = 2 + inset - c * shrink;
  return {
    left: `calc(${round(c * share)}% + ${round(offset)}px)`,
    width: `calc(${round(w.percent)}% - ${round(w.px)}px)`,
    overlaid: inset > 0,
  };
}

export function itemWidth(slot: Slot, inset: number): ItemWidth {
  const { column: c, columns: k, cascade } = slot;
  if (cascade) {
    const left = 2 + CASCADE_STEP_PX * c + inset;
    return { percent: 100, px: left + RIGHT_GAP_PX + CASCADE_NARROWING_PX * c };
  }
  const shrink = k <= 2 ? RIGHT_GAP_PX / k : 0;
  return { percent: 100 / k, px: 4 + inset + shrink };
}

// An item's text starts after its 7-pixel left padding and stops before the
// 5-pixel right one; an item no wider than both shows none of it.
const ITEM_PADDING_PX = 12;

/**
 * Whether an item in a column `columnWidth` pixels wide is too narrow to show any
 * of its text, so it can be drawn as a bare box. An unknown width (0, nothing
 * laid out yet) never counts as narrow.
 */
export function tooNarrowForText(width: ItemWidth, columnWidth: number): boolean {
  return columnWidth > 0 && (width.percent / 100) * columnWidth - width.px <= ITEM_PADDING_PX;
}

const round = (n: number) => Math.round(n * 1000) / 1000;

/** Stacking: free before busy, then by start, longer before shorter; capped so overlays stay above. */
export function stackingIndices(items: readonly (Span & { free: boolean })[]): Map<string, number> {
  const sorted = [...items].sort(
    (a, b) => Number(b.free) - Number(a.free) || a.start - b.start || b.end - a.end,
  );
  return new Map(sorted.map((item, i) => [item.key, Math.min(i + 1, Z_CAP)]));
}

export type ContentLine = "meeting" | "time" | "location" | "startTime";

/**
 * The lines shown under the title of an item drawn `px` pixels tall. Compact
 * items keep one line; taller ones keep as many as 13-pixel steps above 20 allow.
 */
export function contentLines(
  px: number,
  opts: { joinable: boolean; hasLocation: boolean; startMinutes: number },
): ContentLine[] {
  if (px < COMPACT_PX) {
    if (opts.joinable) return ["meeting"];
    if (px < TINY_PX) return [];
    return opts.hasLocation ? ["location"] : ["startTime"];
  }
  const lines: ContentLine[] = [];
  if (opts.joinable) lines.push("meeting");
  const timeFirst = opts.startMinutes % 30 !== 0;
  if (timeFirst) lines.push("time");
  if (opts.hasLocation) lines.push("location");
  if (!timeFirst) lines.push("time");
  return lines.slice(0, Math.max(1, Math.floor((px - 20) / EXTRA_LINE_PX)));
}

/** Pointer position in a column as a fraction of its height → a 15-minute step in 0..1425. */
export function pointerMinute(fraction: number): number {
  const m = Math.floor((fraction * 1440) / SNAP_MINUTES) * SNAP_MINUTES;
  return Math.min(1440 - SNAP_MINUTES, Math.max(0, m));
}

/** The span a drag over empty time proposes: at least one step, never past midnight. */
export function selectionSpan(anchor: number, current: number): [number, number] {
  const lo = Math.min(anchor, current);
  const hi = Math.max(anchor, current);
  return [lo, Math.min(1440, Math.max(hi, lo + SNAP_MINUTES))];
}

export type MoveEdge = "card" | "start" | "end";

/** New start and end of a dragged event for the pointer minute `m`. */
export function dragSpan(
  edge: MoveEdge,
  m: number,
  span: { start: number; end: number; grabOffset: number },
): [number, number] {
  const { start, end, grabOffset } = span;
  if (edge === "end")
    return [start, Math.max(start + SNAP_MINUTES, Math.min(1440, m + SNAP_MINUTES))];
  if (edge === "start") return [Math.min(end - SNAP_MINUTES, Math.max(0, m)), end];
  const d = end - start;
  const s = Math.min(1440 - d, Math.max(0, m - grabOffset));
  return [s, s + d];
}

/** Whether the pointer has travelled far enough for a press to become a drag. */
export function passedThreshold(dx: number, dy: number): boolean {
  return Math.abs(dx) >= DRAG_THRESHOLD_PX || Math.abs(dy) >= DRAG_THRESHOLD_PX;
}

/** One zoom level up (+1) or down (−1); the ends stay where they are. */
export function stepHourHeight(current: number, direction: 1 | -1): HourHeight {
  const at = HOUR_HEIGHTS.indexOf(current as HourHeight);
  const index = at < 0 ? 0 : at;
  return HOUR_HEIGHTS[Math.min(HOUR_HEIGHTS.length - 1, Math.max(0, index + direction))];
}

/** The scroll offset after a zoom that keeps the hour under the pointer in place. */
export function anchoredScroll(
  offset: number,
  pointerDistance: number,
  oldHeight: number,
  newHeight: number,
): number {
  return Math.max(0, ((offset + pointerDistance) * newHeight) / oldHeight - pointerDistance);
}

/** First display: the current time in the middle of the visible body. */
export function initialScroll(nowMinutes: number, fullHeight: number, visible: number): number {
  return Math.max(0, (nowMinutes / 1440) * fullHeight - visible / 2);
}

/** Sums Control+wheel movement into zoom steps: −30 or less zooms in, +30 or more out. */
export function wheelZoom(sum: number, deltaY: number): { sum: number; step: 1 | -1 | 0 } {
  const next = sum + deltaY;
  if (next <= -30) return { sum: 0, step: 1 };
  if (next >= 30) return { sum: 0, step: -1 };
  return { sum: next, step: 0 };
}

/** Pinch scale against the scale at the last step. */
export function pinchZoom(scale: number, lastScale: number): 1 | -1 | 0 {
  const ratio = scale / lastScale;
  if (ratio >= 1.15) return 1;
  if (ratio <= 0.87) return -1;
  return 0;
}

/** Packs all-day bars (first index, count) into as few rows as they fit; returns each bar's row. */
export function packBars(bars: readonly { first: number; count: number }[]): number[] {
  const rowEnds: number[] = [];
  return bars.map((bar) => {
    let row = rowEnds.findIndex((end) => end <= bar.first);
    if (row < 0) {
      row = rowEnds.length;
      rowEnds.push(0);
    }
    rowEnds[row] = bar.first + bar.count;
    return row;
  });
}

// About seven characters of an item's text: narrower than this, overlapping
// items stop sharing the column evenly and cascade instead.
export const MIN_READABLE_PX = 60;
// The least of each covered item that stays in view to the left of the next.
const MIN_PEEK_PX = 4;

/**
 * The place of an item once the day column's width is known. Where an even share
 * (or a deep cascade level) would leave the item narrower than a readable width,
 * it keeps that width instead and the cluster cascades across the column, later
 * items over earlier ones, each still starting to the right of the one before.
 */
export function readablePlacement(
  slot: Slot,
  inset: number,
  columnWidth: number,
): { placement: Placement; width: ItemWidth } | null {
  const natural = itemWidth(slot, inset);
  if (columnWidth <= 0) return null;
  if ((natural.percent / 100) * columnWidth - natural.px >= MIN_READABLE_PX) return null;
  const { column: c, columns: k, cascade } = slot;
  // A lone item, or the first of a cascade, already has the column to itself.
  if (cascade ? c === 0 : k <= 1) return null;
  const avail = columnWidth - 4 - inset;
  let width = Math.min(MIN_READABLE_PX, avail);
  // Every covered item keeps a sliver in view, even in the narrowest column.
  const levels = cascade ? c : k - 1;
  if (levels > 0 && avail - width < levels * MIN_PEEK_PX)
    width = Math.max(avail - levels * MIN_PEEK_PX, avail / 2);
  let left: number;
  if (cascade) {
    left = Math.min(2 + CASCADE_STEP_PX * c + inset, 2 + inset + avail - width);
  } else {
    const step = (avail - width) / (k - 1);
    left = 2 + inset + c * Math.min(step, Math.max(0, columnWidth / k));
  }
  return {
    placement: {
      left: `${round(left)}px`,
      width: `${round(width)}px`,
      overlaid: inset > 0 || c > 0,
    },
    width: { percent: 0, px: -round(width) },
  };
}
