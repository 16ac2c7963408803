import type { CalendarEvent } from "../model";
import { addDays, allDayIndices, type IsoDate, type Zone } from "../time";
import { rangeSplitter } from "./rangeSegments";
import {
  cascadeThreshold,
  drawnEnd,
  FREE_OVERLAP_INSET_PX,
  itemWidth,
  overlapLayout,
  packBars,
  placeItem,
  stackingIndices,
  type ItemWidth,
  type Placement,
  type Slot,
} from "./layout";

export interface TimedItem {
  /** Event id, a hyphen and the day index: unique within the grid. */
  key: string;
  event: CalendarEvent;
  dayIndex: number;
  start: number;
  end: number;
  drawnEnd: number;
  free: boolean;
  z: number;
  placement: Placement;
  /** The same width as numbers, to tell how much of the item shows in a column of known width. */
  width: ItemWidth;
  /** How many segments the event has in the range; only single-segment events can be dragged. */
  segments: number;
  /** Its place in the overlap layout, for placing it again once the column's width is known. */
  slot: Slot;
  inset: number;
}

export interface AllDayBar {
  event: CalendarEvent;
  first: number;
  count: number;
  row: number;
  startsBefore: boolean;
  endsAfter: boolean;
}

/** Whether an item is drawn in the free layer: not busy, or from an informational calendar. */
export function isFreeLayer(event: CalendarEvent, informational: ReadonlySet<string>): boolean {
  return !event.busy || informational.has(event.calendarId);
}

/** Segments of every timed event, grouped by day index. */
export function segmentsByDay(
  events: readonly CalendarEvent[],
  rangeStart: IsoDate,
  days: number,
  zone: Zone,
): { event: CalendarEvent; dayIndex: number; start: number; end: number; count: number }[][] {
  const out: ReturnType<typeof segmentsByDay> = Array.from({ length: days }, () => []);
  const split = rangeSplitter(rangeStart, days, zone);
  for (const event of events) {
    if (event.allDay || !event.startUtc || !event.endUtc) continue;
    let segments;
    try {
      segments = split(event.startUtc, event.endUtc);
    } catch {
      continue; // a malformed record stays out of the layout
    }
    for (const s of segments) {
      out[s.dayIndex].push({
        event,
        dayIndex: s.dayIndex,
        start: s.startMinutes,
        end: s.endMinutes,
        count: segments.length,
      });
    }
  }
  return out;
}

/** Lays out one day column: two layers, clusters, placement and stacking. */
export function layOutDay(
  segments: ReturnType<typeof segmentsByDay>[number],
  hourHeight: number,
  informational: ReadonlySet<string>,
): TimedItem[] {
  const threshold = cascadeThreshold(hourHeight);
  const spans = segments.map((s) => ({
    key: `${s.event.id}-${s.dayIndex}`,
    start: s.start,
    end: s.end,
    free: isFreeLayer(s.event, informational),
  }));
  const freeSpans = spans.filter((s) => s.free);
  const free = overlapLayout(freeSpans, threshold);
  const busy = overlapLayout(
    spans.filter((s) => !s.free),
    threshold,
  );
  const z = stackingIndices(spans);
  return segments.map((s, i) => {
    const span = spans[i];
    const slot = (span.free ? free : busy).get(span.key) ?? {
      column: 0,
      columns: 1,
      cascade: true,
    };
    const overlapsFree =
      !span.free && freeSpans.some((f) => f.start < span.end && span.start < f.end);
    const inset = overlapsFree ? FREE_OVERLAP_INSET_PX : 0;
    return {
      key: span.key,
      event: s.event,
      dayIndex: s.dayIndex,
      start: s.start,
      end: s.end,
      drawnEnd: drawnEnd(s.start, s.end, hourHeight),
      free: span.free,
      z: z.get(span.key) ?? 1,
      placement: placeItem(slot, inset),
      width: itemWidth(slot, inset),
      segments: s.count,
      slot,
      inset,
    };
  });
}

/** The all-day bars of the range, packed into rows. */
export function allDayBars(
  events: readonly CalendarEvent[],
  rangeStart: IsoDate,
  days: number,
): AllDayBar[] {
  const bars: Omit<AllDayBar, "row">[] = [];
  for (const event of events) {
    if (!event.allDay) continue;
    let indices: number[];
    try {
      indices = allDayIndices(event.startWall, event.endWall, rangeStart, days);
    } catch {
      continue;
    }
    if (indices.length === 0) continue;
    bars.push({
      event,
      first: indices[0],
      count: indices.length,
      startsBefore: event.startWall < rangeStart,
      endsAfter:
        indices[indices.length - 1] === days - 1 && event.endWall > addDays(rangeStart, days),
    });
  }
  bars.sort((a, b) => a.first - b.first || b.count - a.count);
  const rows = packBars(bars);
  return bars.map((b, i) => ({ ...b, row: rows[i] }));
}
