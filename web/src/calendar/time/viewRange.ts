import { addDays, addMonths, monthStartOf, weekStartOf } from "./dates";
import { parseDate, requireInteger, type IsoDate } from "./values";

export const VIEW_KINDS = ["day", "3days", "week", "month", "year"] as const;
export type ViewKind = (typeof VIEW_KINDS)[number];

export interface ViewRange {
  start: IsoDate;
  /** 0 for the year view, which loads no events. */
  days: number;
}

export function isViewKind(value: unknown): value is ViewKind {
  return typeof value === "string" && (VIEW_KINDS as readonly string[]).includes(value);
}

function requireView(view: ViewKind): ViewKind {
  if (!isViewKind(view)) throw new RangeError(`unknown view kind ${JSON.stringify(view)}`);
  return view;
}

export function viewRange(view: ViewKind, anchor: IsoDate): ViewRange {
  parseDate(anchor);
  switch (requireView(view)) {
    case "day":
      return { start: anchor, days: 1 };
    case "3days":
      return { start: anchor, days: 3 };
    case "week":
      return { start: weekStartOf(anchor), days: 7 };
    case "month":
      return { start: weekStartOf(monthStartOf(anchor)), days: 42 };
    case "year":
      return { start: `${anchor.slice(0, 4)}-01-01`, days: 0 };
  }
}

export function stepAnchor(view: ViewKind, anchor: IsoDate, step: number): IsoDate {
  requireInteger(step, "step");
  switch (requireView(view)) {
    case "day":
      return addDays(anchor, step);
    case "3days":
      return addDays(anchor, 3 * step);
    case "week":
      return addDays(anchor, 7 * step);
    case "month":
      return addMonths(monthStartOf(anchor), step);
    case "year":
      return addMonths(monthStartOf(anchor), 12 * step);
  }
}

export function inViewRange(view: ViewKind, anchor: IsoDate, date: IsoDate): boolean {
  parseDate(date);
  const range = viewRange(view, anchor);
  if (view === "year") return date.slice(0, 4) === anchor.slice(0, 4);
  return range.start <= date && date < addDays(range.start, range.days);
}
