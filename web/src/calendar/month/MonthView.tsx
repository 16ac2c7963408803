import "./month.css";
import {
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
  type ReactNode,
  type RefObject,
} from "react";
import { isComposing } from "../../foundation/shell/ime";
import { eventLabel } from "../grid/eventLabel";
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
  minutesInZone,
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

  // One Tab stop for the month's chips: Up and Down within a day, Left and
  // Right to the nearest day that has chips, Home and End within the day.
  const [focusKey, setFocusKey] = useState<string | null>(null);
  const shown = buckets.map((entries) => entries.slice(0, chipsShown(entries.length, room)));
  const keyOf = (day: number, event: CalendarEvent) => `${dates[day]}/${event.id}`;
  const allKeys = shown.flatMap((entries, day) => entries.map((e) => keyOf(day, e.event)));
  const todayIndex = dates.indexOf(p.today);
  const stop =
    focusKey && allKeys.includes(focusKey)
      ? focusKey
      : todayIndex >= 0 && shown[todayIndex].length > 0
        ? keyOf(todayIndex, shown[todayIndex][0].event)
        : (allKeys[0] ?? null);
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (isComposing(e.nativeEvent) || e.metaKey || e.ctrlKey || e.altKey) return;
    const key = (e.target as HTMLElement).dataset.chipKey;
    if (!key) return;
    const day = dates.indexOf(key.slice(0, 10));
    const list = shown[day];
    const i = list.findIndex((entry) => keyOf(day, entry.event) === key);
    let next: string | undefined;
    switch (e.key) {
      case "ArrowUp":
        next = list[i - 1] && keyOf(day, list[i - 1].event);
        break;
      case "ArrowDown":
        next = list[i + 1] && keyOf(day, list[i + 1].event);
        break;
      case "Home":
        next = keyOf(day, list[0].event);
        break;
      case "End":
        next = keyOf(day, list[list.length - 1].event);
        break;
      case "ArrowLeft":
      case "ArrowRight": {
        const step = e.key === "ArrowLeft" ? -1 : 1;
        for (let d = day + step; d >= 0 && d < shown.length; d += step) {
          if (shown[d].length === 0) continue;
          next = keyOf(d, shown[d][Math.min(i, shown[d].length - 1)].event);
          break;
        }
        break;
      }
      default:
        return;
    }
    e.preventDefault();
    e.stopPropagation();
    if (!next) return;
    setFocusKey(next);
    e.currentTarget.querySelector<HTMLElement>(`[data-chip-key="${CSS.escape(next)}"]`)?.focus();
  };
  return (
    <div className="month-view">
      <div className="month-weekdays">
        {dates.slice(0, 7).map((d) => (
          <div key={d} className="month-weekday">
            {t("weekday.short", weekdayIndex(d))}
          </div>
        ))}
      </div>
      <div
        className="month-rows"
        ref={rowsRef}
        role="group"
        aria-label={t("a11y.monthEvents")}
        onKeyDown={onKeyDown}
        onFocus={(e) => {
          const key = (e.target as HTMLElement).dataset.chipKey;
          if (key) setFocusKey(key);
        }}
      >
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
                    stop={stop}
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
  stop,
  onChip,
}: {
  date: IsoDate;
  entries: MonthEntry[];
  completed: number;
  p: MonthViewProps;
  drag: ReturnType<typeof useDayDrag>;
  room: ChipRoom;
  /** The chip holding the month's one Tab stop, as "date/event id". */
  stop: string | null;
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
            data-chip-key={`${date}/${event.id}`}
            tabIndex={stop === `${date}/${event.id}` ? 0 : -1}
            onPointerDown={(e) => drag.press(event, date, e)}
            onClick={(e) => {
              e.stopPropagation();
              if (drag.swallowsClick()) return;
              // Enter or Space click without a pointer position: anchor at the chip.
              const rect = e.currentTarget.getBoundingClientRect();
              if (e.detail === 0) onChip(event, rect.left + 12, rect.top + 8);
              else onChip(event, e.clientX, e.clientY);
            }}
          >
            {/* Read as one name; the drawn parts only repeat it. */}
            <span className="sr-only">
              {eventLabel(event, date, chipSpan(event, start, p.displayZone), {
                clockFormat: p.clockFormat,
                locale: p.locale,
                t,
              })}
            </span>
            {start >= 0 && (
              <span className="chip-time" aria-hidden="true">
                {formatClock(start, p.clockFormat, p.locale)}
              </span>
            )}
            {event.duplicates && event.duplicates.length > 0 && (
              <span className="event-dup-mark" aria-hidden="true" />
            )}
            {glyph && (
              <span className={glyphClass(event)} aria-hidden="true">
                {glyph}
              </span>
            )}
            <span className="chip-title" aria-hidden="true">
              {displayTitle(event, t)}
            </span>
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

/** The minutes a timed chip reads out, its end on the same day; null for all-day. */
function chipSpan(event: CalendarEvent, start: number, zone: Zone) {
  if (start < 0) return null;
  let end = start;
  try {
    if (event.endUtc) end = minutesInZone(event.endUtc, zone);
  } catch {
    // An end the zone cannot place reads as the start.
  }
  return { start, end: end > start ? end : Math.max(start, 1440) };
}
