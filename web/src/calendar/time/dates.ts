import { parseDate, printDate, requireInteger, type IsoDate } from "./values";

export function addDays(date: IsoDate, n: number): IsoDate {
  return printDate(parseDate(date).add({ days: requireInteger(n, "day count") }));
}

/** A day missing from the target month is clamped to its last day (Jan 31 + 1 → Feb 28). */
export function addMonths(date: IsoDate, n: number): IsoDate {
  return printDate(
    parseDate(date).add({ months: requireInteger(n, "month count") }, { overflow: "constrain" }),
  );
}

export function monthStartOf(date: IsoDate): IsoDate {
  return printDate(parseDate(date).with({ day: 1 }));
}

/** Monday of the date's week; weeks run Monday to Sunday everywhere. */
export function weekStartOf(date: IsoDate): IsoDate {
  const d = parseDate(date);
  return printDate(d.subtract({ days: d.dayOfWeek - 1 }));
}

export function weekDates(date: IsoDate): IsoDate[] {
  const start = parseDate(weekStartOf(date));
  return Array.from({ length: 7 }, (_, i) => printDate(start.add({ days: i })));
}

/** Six full weeks from the Monday of the week holding the first of the month. */
export function monthGridDates(date: IsoDate): IsoDate[] {
  const start = parseDate(weekStartOf(monthStartOf(date)));
  return Array.from({ length: 42 }, (_, i) => printDate(start.add({ days: i })));
}

/** 0 for Monday to 6 for Sunday. */
export function weekdayIndex(date: IsoDate): number {
  return parseDate(date).dayOfWeek - 1;
}

export function isoWeekNumber(date: IsoDate): number {
  const week = parseDate(date).weekOfYear;
  if (week === undefined) throw new RangeError(`no ISO week for ${date}`);
  return week;
}

export { isValidDate } from "./values";
