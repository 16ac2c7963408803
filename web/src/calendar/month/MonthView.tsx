import "./month.css";
import { useLayoutEffect, useMemo, useRef, useState, type ReactNode, type RefObject } from "react";
import type { Translate } from "../../foundation/shell/translate";
import {
  displayTitle,
  glyphClass,
  kindClass,
  pastClass,
  titleGlyph,
  type CalendarEvent,
} from "../model";
import {
  formatClock,
  monthGridDates,
  weekdayIndex,
  weekRangeLabel,
  type ClockFormat,
  type Instant,
  type IsoDate,
  type Locale,
  type Zone,
} from "../time";
import { usePopoverState, type PopoverSlot } from "../grid/usePopoverState";
import { MAX_CHIPS, monthBuckets, monthCellClass, type MonthEntry } from "./buckets";
import { useDayDrag, type DayDragHandlers } from "../gestures/useDayDrag";
import type { Point } from "../gestures/machine";

export interface MonthViewProps extends DayDragHandlers {
  /** Any date of the shown month. */
  month: IsoDate;
  events: readonly CalendarEvent[];
  displayZone: Zone;
  today: IsoDate;
  now: Instant;
  clockFormat: ClockFormat;
  locale: Locale;
  completionCounts?: ReadonlyMap<IsoDate, number>;
  onSelectDay?(date: IsoDate): void;
  onSelectWeek?(monday: IsoDate): void;
  popover?: PopoverSlot;
  /** Slots the journal features fill: a day-log mark per cell and a review mark per week. */
  dayMark?(date: IsoDate): ReactNode;
  weekMark?(monday: IsoDate): ReactNode;
  t: Translate;
}

/** Six weeks of day cells with up to three chips each. */
export function MonthView(p: MonthViewProps) {
  const { t } = p;
  const dates = useMemo(() => monthGridDates(p.month), [p.month]);
  const buckets = useMemo(
    () => monthBuckets(p.events, dates[0], p.displayZone),
    [p.events, dates, p.displayZone],
  );
  const popover = usePopoverState(p.events, p.popover);
  const drag = useDayDrag({
    onShift: p.onShift,
    onCopyShifted: p.onCopyShifted,
    onReadOnlyDrag: p.onReadOnlyDrag,
    t,
    dateAt: cellDateAt,
  });
  const rowsRef = useRef<HTMLDivElement>(null);
  // A chip is measured once the first one is drawn.
  const room = useChipRoom(rowsRef, p.events.length > 0);
  const rows = [0, 1, 2, 3, 4, 5];
  return (
    <div className="month-view">
      <div className="month-weekdays">
        {dates.slice(0, 7).map((d) => (
          <div key={d} className="month-weekday">
            {t("weekday.short", weekdayIndex(d))}
          </div>
        ))}
      </div>
      <div className="month-rows" ref={rowsRef}>
        {rows.map((r) => {
          const monday = dates[r * 7];
          return (
            <div key={monday} className="month-row">
              <button
                type="button"
                className="month-week-band"
                aria-label={t("month.openWeek", weekRangeLabel(monday, p.locale))}
                onClick={() => p.onSelectWeek?.(monday)}
              >
                {`${weekRangeLabel(monday, p.locale)} ›`}
              </button>
              {monday <= p.today && p.weekMark?.(monday)}
              <div className="month-cells">
                {dates.slice(r * 7, r * 7 + 7).map((date, i) => (
                  <MonthCell
                    key={date}
                    date={date}
                    entries={buckets[r * 7 + i]}
                    completed={p.completionCounts?.get(date) ?? 0}
                    p={p}
                    drag={drag}
                    room={room}
                    onChip={(event, x, y) => popover.show(event, { x, y })}
                  />
                ))}
              </div>
            </div>
          );
        })}
      </div>
      {popover.element}
      {drag.element}
    </div>
  );
}

/** The date of the month cell under a viewport point. */
function cellDateAt(at: Point): IsoDate | null {
  const cell = document
    .elementFromPoint(at.x, at.y)
    ?.closest<HTMLElement>(".month-view [data-date]:not([data-event-id])");
  return cell?.dataset.date ?? null;
}

function MonthCell({
  date,
  entries,
  completed,
  p,
  drag,
  room,
  onChip,
}: {
  date: IsoDate;
  entries: MonthEntry[];
  completed: number;
  p: MonthViewProps;
  drag: ReturnType<typeof useDayDrag>;
  room: ChipRoom;
  onChip(event: CalendarEvent, x: number, y: number): void;
}) {
  const { t } = p;
  const shown = chipsShown(entries.length, room);
  const more = entries.length - shown;
  return (
    <div
      className={`${monthCellClass(date, p.month, p.today)}${drag.dragging?.over === date ? " drop-target" : ""}`}
      data-date={date}
      onClick={() => {
        if (!drag.swallowsClick()) p.onSelectDay?.(date);
      }}
    >
      <div className="month-cell-head">
        <span className={`month-daynum${date === p.today ? " today" : ""}`}>
          {Number(date.slice(8))}
        </span>
        {completed > 0 && (
          <span className="month-completed" title={t("month.completed", completed)}>
            {`✓ ${completed}`}
          </span>
        )}
        {p.dayMark?.(date)}
      </div>
      {entries.slice(0, shown).map(({ event, start }) => {
        const glyph = titleGlyph(event);
        return (
          <button
            key={event.id}
            type="button"
            data-event-id={event.id}
            data-calendar-id={event.calendarId}
            className={`month-chip${start < 0 ? " all-day" : ""}${kindClass(event)}${pastClass(event, p.now, p.today)}${drag.dragging?.id === event.id ? " dragging" : ""}`}
            style={{ ["--event-color" as string]: event.color }}
            title={`${event.title} (${event.calendarSummary})`}
            onPointerDown={(e) => drag.press(event, date, e)}
            onClick={(e) => {
              e.stopPropagation();
              if (!drag.swallowsClick()) onChip(event, e.clientX, e.clientY);
            }}
          >
            {start >= 0 && (
              <span className="chip-time">{formatClock(start, p.clockFormat, p.locale)}</span>
            )}
            {event.duplicates && event.duplicates.length > 0 && (
              <span className="event-dup-mark" aria-hidden="true" />
            )}
            {glyph && (
              <span className={glyphClass(event)} aria-hidden="true">
                {glyph}
              </span>
            )}
            <span className="chip-title">{displayTitle(event, t)}</span>
          </button>
        );
      })}
      {more > 0 && (
        // A narrow cell shows the short form, drawn from the attribute.
        <span className="month-more" data-short={`+${more}`} title={t("month.more", more)}>
          <span className="month-more-long">{t("month.more", more)}</span>
        </span>
      )}
    </div>
  );
}

/** How many chips a cell has room for: with the "+N more" line below them, and without it. */
export interface ChipRoom {
  withMore: number;
  alone: number;
}

/** Chips a cell shows for `count` entries: never more than fit, never more than three. */
export function chipsShown(count: number, room: ChipRoom): number {
  if (count <= Math.min(MAX_CHIPS, room.alone)) return count;
  return Math.max(0, Math.min(MAX_CHIPS, room.withMore, count));
}

/**
 * Measures a cell of the grid, so a short row shows fewer chips rather than cut
 * off its last chip or the "+N more" line. Until measured, the full three.
 */
function useChipRoom(rowsRef: RefObject<HTMLDivElement | null>, measureAgain: unknown): ChipRoom {
  const [room, setRoom] = useState<ChipRoom>({ withMore: MAX_CHIPS, alone: MAX_CHIPS });
  useLayoutEffect(() => {
    const rows = rowsRef.current;
    if (!rows) return;
    const measure = () => {
      const cell = rows.querySelector<HTMLElement>(".month-cell");
      const head = cell?.querySelector<HTMLElement>(".month-cell-head");
      if (!cell || !head || cell.clientHeight === 0) return;
      const style = getComputedStyle(cell);
      const gap = parseFloat(style.rowGap) || 0;
      const inner =
        cell.clientHeight -
        (parseFloat(style.paddingTop) || 0) -
        (parseFloat(style.paddingBottom) || 0);
      const chip =
        rows.querySelector<HTMLElement>(".month-chip")?.offsetHeight || head.offsetHeight;
      const moreLine = rows.querySelector<HTMLElement>(".month-more")?.offsetHeight || chip;
      const below = inner - head.offsetHeight;
      const alone = Math.floor((below + 0.5) / (chip + gap));
      const withMore = Math.floor((below - moreLine - gap + 0.5) / (chip + gap));
      setRoom((old) =>
        old.alone === alone && old.withMore === withMore ? old : { alone, withMore },
      );
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(rows);
    return () => observer.disconnect();
  }, [rowsRef, measureAgain]);
  return room;
}
