import "./grid.css";
import {
  memo,
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
  type PointerEvent as ReactPointerEvent,
  type ReactNode,
} from "react";
import type { Translate } from "../../foundation/shell/translate";
import { displayTitle, isWritableEvent, kindClass, pastClass, type CalendarEvent } from "../model";
import {
  addDays,
  clockInZone,
  dayPhase,
  formatClock,
  formatClockRange,
  hourLabel,
  hourMarksInZone,
  minutesInZone,
  moveZone,
  solarDayForZone,
  splitAcrossDays,
  weekdayIndex,
  type ClockFormat,
  type Instant,
  type IsoDate,
  type Locale,
  type Zone,
} from "../time";
import { allDayBars, layOutDay, segmentsByDay, type TimedItem } from "./dayItems";
import { eventLabel } from "./eventLabel";
import { byTime, ignoredKey, keyEdit, navigate, slotAfter, tabStop } from "./gridKeys";
import {
  DRAFT_GHOST_MIN_MINUTES,
  dragSpan,
  initialScroll,
  pointerMinute,
  selectionSpan,
  readablePlacement,
  tooNarrowForText,
  type MoveEdge,
} from "./layout";
import { MoveConfirm, moveConfirmText, shortWeekday } from "./MoveConfirm";
import { TimedItemView, TitleLine, shownLocation, type ItemContext } from "./TimedItemView";
import { useGridZoom } from "./useGridZoom";
import {
  gestureStep,
  IDLE,
  type GestureEvent,
  type GestureState,
  type GestureTarget,
  type GestureWrite,
  type SeriesScope,
} from "../gestures/machine";
import { ScopePrompt } from "../gestures/ScopePrompt";
import { daysBetween, useDayDrag } from "../gestures/useDayDrag";
import { usePopoverState, type PopoverSlot } from "./usePopoverState";

export interface GridGutter {
  zone: Zone;
  label?: string;
  city?: string | null;
  temp?: boolean;
}

export interface GridHandlers {
  onCreateTimed?(date: IsoDate, startMinutes: number, endMinutes: number): void;
  onCreateAllDay?(firstDate: IsoDate, lastDate: IsoDate): void;
  onMove?(
    event: CalendarEvent,
    date: IsoDate,
    startMinutes: number,
    endMinutes: number,
    scope?: SeriesScope,
  ): void;
  /** An Alt-drag: a copy of the event at the slot dropped on. */
  onCopy?(event: CalendarEvent, date: IsoDate, startMinutes: number, endMinutes: number): void;
  /** A move by whole days, keeping the time of day (month view, all-day row). */
  onShift?(event: CalendarEvent, days: number, scope?: SeriesScope): void;
  /** An Alt-drag by whole days: a copy that many days away. */
  onCopyShifted?(event: CalendarEvent, days: number): void;
  onReadOnlyDrag?(event: CalendarEvent): void;
  onSelectDay?(date: IsoDate): void;
  onPrimaryLabel?(rect: DOMRect): void;
  onPromoteGutter?(gutter: GridGutter, rect: DOMRect): void;
  /** The extra zones in settings order after a label was dropped on another. */
  onReorderGutters?(gutters: GridGutter[]): void;
  onHourHeight?(height: number): void;
  /** Page Up and Page Down on an event: the previous or next view. */
  onStep?(direction: -1 | 1): void;
}

export interface TimeGridProps extends GridHandlers {
  rangeStart: IsoDate;
  days: number;
  events: readonly CalendarEvent[];
  displayZone: Zone;
  today: IsoDate;
  now: Instant;
  gutters?: readonly GridGutter[];
  primaryLabel?: string;
  primaryCity?: string | null;
  overridden?: boolean;
  informationalIds?: ReadonlySet<string>;
  clockFormat: ClockFormat;
  locale: Locale;
  hourHeight: number;
  draftColor?: string;
  draftGhost?: { start: Instant; end: Instant } | null;
  allDayDraftGhost?: { first: IsoDate; last: IsoDate } | null;
  /** The day-log mark of a date, shown in its header cell (filled by the journal). */
  dayMark?(date: IsoDate): ReactNode;
  /** The log chips of a date, drawn in its day column (filled by the journal). */
  logChips?(date: IsoDate): ReactNode;
  /** Renders the popover of a clicked event; the grid keeps which event and where. */
  popover?: PopoverSlot;
  t: Translate;
}

interface MoveGesture {
  event: CalendarEvent;
  edge: MoveEdge;
  dayIndex: number;
  start: number;
  end: number;
  grabOffset: number;
  x: number;
  y: number;
  active: boolean;
  toDay: number;
  toStart: number;
  toEnd: number;
}

interface PendingConfirm {
  gesture: MoveGesture;
  /** The question the gesture waits on. */
  ask: "scope" | "guests";
  x: number;
  y: number;
  /** The target day when it lies outside the shown days (a keyboard move). */
  date?: IsoDate;
}

/** A slot of the grid: a day of the range and minutes of that day. */
interface Slot {
  day: number;
  start: number;
  end: number;
}

const sameSlot = (a: Slot, b: Slot) => a.day === b.day && a.start === b.start && a.end === b.end;

/** What the gesture machine needs to know of a timed item to decide its questions. */
const gestureTarget = (item: TimedItem): GestureTarget<CalendarEvent, Slot> => ({
  event: item.event,
  origin: { day: item.dayIndex, start: item.start, end: item.end },
  readOnly: !isWritableEvent(item.event),
  guests: isGuestOtherThanUser(item.event),
  series: Boolean(item.event.seriesId),
});

type GridGesture = GestureState<CalendarEvent, Slot>;

const EMPTY_SET: ReadonlySet<string> = new Set();
const NO_GUTTERS: readonly GridGutter[] = [];

function isGuestOtherThanUser(event: CalendarEvent): boolean {
  return (event.attendees ?? []).some((a) => !a.self);
}

/** The day, 3-day and week grid: header, all-day row and the scrolling hours. */
export function TimeGrid(p: TimeGridProps) {
  const { t, days, rangeStart, displayZone, hourHeight } = p;
  const gutters = p.gutters ?? NO_GUTTERS;
  const informational = p.informationalIds ?? EMPTY_SET;
  const scrollRef = useRef<HTMLDivElement>(null);
  const columnsRef = useRef<HTMLDivElement>(null);
  const allDayRef = useRef<HTMLDivElement>(null);
  // The date a keyboard move waiting on a question goes to (see keyMove).
  const keyedDate = useRef<IsoDate | null>(null);

  const dates = useMemo(
    () => Array.from({ length: days }, (_, i) => addDays(rangeStart, i)),
    [rangeStart, days],
  );
  const segments = useMemo(
    () => segmentsByDay(p.events, rangeStart, days, displayZone),
    [p.events, rangeStart, days, displayZone],
  );
  const columns = useMemo(
    () => segments.map((s) => layOutDay(s, hourHeight, informational)),
    [segments, hourHeight, informational],
  );
  const bars = useMemo(() => allDayBars(p.events, rangeStart, days), [p.events, rangeStart, days]);
  const barRows = bars.reduce((n, b) => Math.max(n, b.row + 1), 0);

  const todayIndex = dates.indexOf(p.today);
  const nowMinutes = useMemo(() => {
    try {
      return minutesInZone(p.now, displayZone);
    } catch {
      return null;
    }
  }, [p.now, displayZone]);

  // Gestures.
  const [selection, setSelection] = useState<{
    day: number;
    anchor: number;
    current: number;
  } | null>(null);
  const [allDaySel, setAllDaySel] = useState<{ anchor: number; current: number } | null>(null);
  const [move, setMove] = useState<MoveGesture | null>(null);
  const moveRef = useRef<MoveGesture | null>(null);
  const [confirm, setConfirm] = useState<PendingConfirm | null>(null);
  const swallowClick = useRef(false);
  // The gesture's life cycle; `move` above is what the view draws of it.
  const machine = useRef<GridGesture>(IDLE);
  const [hovered, setHovered] = useState<string | null>(null);
  const [draggedGutter, setDraggedGutter] = useState<string | null>(null);
  const popover = usePopoverState(p.events, p.popover);
  // The item holding the grid's one Tab stop, and the event the focus goes back
  // to when a reload redraws the item it was on.
  const [focusKey, setFocusKey] = useState<string | null>(null);
  const refocusId = useRef<string | null>(null);

  // The slot a drag proposes changes with every pointer step; only the ghost
  // listens to it, so a step renders the ghost and nothing else.
  const [proposal] = useState(createProposalStore);
  // The item under the pointer. A move draws no hover flag, so while one runs
  // the items it crosses are only noted, not rendered for; the flag follows the
  // pointer again when the gesture ends.
  const pointerOver = useRef<string | null>(null);
  const onHover = useCallback((key: string | null) => {
    pointerOver.current = key;
    if (!moveRef.current) setHovered(key);
  }, []);
  const setMoveBoth = useCallback(
    (g: MoveGesture | null) => {
      moveRef.current = g;
      setMove(g);
      proposal.set(g);
      if (!g) setHovered(pointerOver.current);
    },
    [proposal],
  );

  const minuteAt = useCallback((clientY: number) => {
    const rect = columnsRef.current?.getBoundingClientRect();
    if (!rect || rect.height === 0) return 0;
    return pointerMinute((clientY - rect.top) / rect.height);
  }, []);
  const dayAt = useCallback(
    (clientX: number, ref: React.RefObject<HTMLDivElement | null>): number | null => {
      const rect = ref.current?.getBoundingClientRect();
      if (!rect || rect.width === 0) return null;
      const i = Math.floor(((clientX - rect.left) / rect.width) * days);
      return i >= 0 && i < days ? i : null;
    },
    [days],
  );

  // Dragging all-day bars from day to day.
  const barGrab = useRef<{ first: number; count: number; color: string } | null>(null);
  const barDrag = useDayDrag({
    onShift: p.onShift,
    onCopyShifted: p.onCopyShifted,
    onReadOnlyDrag: p.onReadOnlyDrag,
    t,
    dateAt: (at) => {
      const i = dayAt(at.x, allDayRef);
      return i === null ? null : dates[i];
    },
  });

  const blocked = popover.open !== null || confirm !== null;

  // Timed selection over empty space.
  const onColumnsDown = (e: ReactPointerEvent<HTMLDivElement>) => {
    if (e.button !== 0 || blocked || !p.onCreateTimed) return;
    const day = dayAt(e.clientX, columnsRef);
    if (day === null) return;
    e.preventDefault();
    const m = minuteAt(e.clientY);
    setSelection({ day, anchor: m, current: m });
  };
  useEffect(() => {
    if (!selection) return;
    // Minutes move in 15-minute steps: most pointer moves change nothing, and
    // keeping the same state then spares rendering the grid for them.
    const onMoveEvt = (e: PointerEvent) => {
      const m = minuteAt(e.clientY);
      setSelection((s) => (s && s.current !== m ? { ...s, current: m } : s));
    };
    const onUp = () => {
      setSelection((s) => {
        if (s && s.current !== s.anchor) {
          const [a, b] = selectionSpan(s.anchor, s.current);
          // Deferred so the state update finishes before the form opens.
          queueMicrotask(() => p.onCreateTimed?.(dates[s.day], a, b));
        }
        return null;
      });
    };
    window.addEventListener("pointermove", onMoveEvt);
    window.addEventListener("pointerup", onUp);
    return () => {
      window.removeEventListener("pointermove", onMoveEvt);
      window.removeEventListener("pointerup", onUp);
    };
    // Re-subscribing on every pointer move would be wasteful; only the gesture's presence matters.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [selection !== null, minuteAt, dates]);

  // All-day selection.
  const onAllDayDown = (e: ReactPointerEvent<HTMLDivElement>) => {
    if (e.button !== 0 || blocked || !p.onCreateAllDay) return;
    if ((e.target as HTMLElement).closest(".allday-bar")) return;
    const day = dayAt(e.clientX, allDayRef);
    if (day === null) return;
    e.preventDefault();
    setAllDaySel({ anchor: day, current: day });
  };
  useEffect(() => {
    if (!allDaySel) return;
    const onMoveEvt = (e: PointerEvent) => {
      const day = dayAt(e.clientX, allDayRef);
      if (day !== null) setAllDaySel((s) => (s && s.current !== day ? { ...s, current: day } : s));
    };
    const onUp = () => {
      setAllDaySel((s) => {
        if (s) {
          const lo = Math.min(s.anchor, s.current);
          const hi = Math.max(s.anchor, s.current);
          queueMicrotask(() => p.onCreateAllDay?.(dates[lo], dates[hi]));
        }
        return null;
      });
    };
    window.addEventListener("pointermove", onMoveEvt);
    window.addEventListener("pointerup", onUp);
    return () => {
      window.removeEventListener("pointermove", onMoveEvt);
      window.removeEventListener("pointerup", onUp);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [allDaySel !== null, dayAt, dates]);

  // Move and resize.
  const canMove = p.onMove !== undefined;
  const canCopy = p.onCopy !== undefined;
  const onPress = useCallback(
    (item: TimedItem, edge: MoveEdge, e: ReactPointerEvent) => {
      e.stopPropagation();
      if (e.button !== 0 || item.segments !== 1 || !canMove) return;
      const m = minuteAt(e.clientY);
      keyedDate.current = null;
      machine.current = gestureStep<CalendarEvent, Slot>(
        IDLE,
        {
          type: "press",
          target: gestureTarget(item),
          edge,
          at: { x: e.clientX, y: e.clientY },
          copy: e.altKey && canCopy,
        },
        sameSlot,
      ).state;
      setMoveBoth({
        event: item.event,
        edge,
        dayIndex: item.dayIndex,
        start: item.start,
        end: item.end,
        grabOffset: m - item.start,
        x: e.clientX,
        y: e.clientY,
        active: false,
        toDay: item.dayIndex,
        toStart: item.start,
        toEnd: item.end,
      });
    },
    // Only whether moving is offered matters here; a new handler each render must not
    // invalidate every item.
    [minuteAt, canMove, canCopy, setMoveBoth],
  );
  useEffect(() => {
    if (!move) return;
    let frame = 0;
    let last: PointerEvent | null = null;
    const apply = () => {
      frame = 0;
      const g = moveRef.current;
      if (!g || !last) return;
      const e = last;
      const m = minuteAt(e.clientY);
      const held = machine.current.kind === "dragging" ? machine.current.edge : g.edge;
      const toDay = held === "card" ? (dayAt(e.clientX, columnsRef) ?? g.toDay) : g.dayIndex;
      const [toStart, toEnd] = dragSpan(held, m, g);
      const step = gestureStep(
        machine.current,
        {
          type: "pointer",
          at: { x: e.clientX, y: e.clientY },
          to: { day: toDay, start: toStart, end: toEnd },
        },
        sameSlot,
      );
      machine.current = step.state;
      if (step.write?.kind === "readOnly") {
        setMoveBoth(null);
        swallowNextClick();
        p.onReadOnlyDrag?.(g.event);
        return;
      }
      if (step.state.kind !== "dragging") return;
      if (g.active && toDay === g.toDay && toStart === g.toStart && toEnd === g.toEnd) return;
      const next = { ...g, active: true, toDay, toStart, toEnd };
      if (g.active) {
        moveRef.current = next;
        proposal.set(next);
      } else {
        setMoveBoth(next);
      }
    };
    const onMoveEvt = (e: PointerEvent) => {
      last = e;
      if (!frame) frame = requestAnimationFrame(apply);
    };
    const onUp = (e: PointerEvent) => {
      if (frame) {
        cancelAnimationFrame(frame);
        apply();
      }
      const g = moveRef.current;
      setMoveBoth(null);
      const step = gestureStep(
        machine.current,
        { type: "release", at: { x: e.clientX, y: e.clientY } },
        sameSlot,
      );
      machine.current = step.state;
      if (step.swallowClick) swallowNextClick();
      if (!g) return;
      if (step.state.kind === "choosingScope" || step.state.kind === "confirming") {
        const ask = step.state.kind === "choosingScope" ? "scope" : "guests";
        setConfirm({ gesture: g, ask, x: e.clientX, y: e.clientY + 8 });
      } else if (step.write) {
        writeOf(step.write);
      }
    };
    window.addEventListener("pointermove", onMoveEvt);
    window.addEventListener("pointerup", onUp);
    return () => {
      if (frame) cancelAnimationFrame(frame);
      window.removeEventListener("pointermove", onMoveEvt);
      window.removeEventListener("pointerup", onUp);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [move !== null, minuteAt, dayAt, dates]);

  // The one write a finished gesture makes.
  const writeOf = (w: GestureWrite<CalendarEvent, Slot>) => {
    const keyed = keyedDate.current;
    keyedDate.current = null;
    if (w.kind === "move") {
      p.onMove?.(w.event, keyed ?? dates[w.to.day], w.to.start, w.to.end, w.scope);
    } else if (w.kind === "copy") p.onCopy?.(w.event, dates[w.to.day], w.to.start, w.to.end);
    else p.onReadOnlyDrag?.(w.event);
  };
  // An answer to the question a dropped gesture waits on.
  const answer = (e: GestureEvent<CalendarEvent, Slot>) => {
    const step = gestureStep(machine.current, e, sameSlot);
    machine.current = step.state;
    if (step.state.kind === "confirming") {
      setConfirm((c) => (c ? { ...c, ask: "guests" } : c));
      return;
    }
    setConfirm(null);
    if (step.write) writeOf(step.write);
    else keyedDate.current = null;
  };

  const swallowNextClick = () => {
    swallowClick.current = true;
    setTimeout(() => (swallowClick.current = false), 0);
  };

  // Escape cancels whatever gesture is in progress.
  useEffect(() => {
    if (!move && !allDaySel && !selection) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.stopPropagation();
      machine.current = IDLE;
      setMoveBoth(null);
      setAllDaySel(null);
      setSelection(null);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [move, allDaySel, selection, setMoveBoth]);

  const onItemClick = (e: React.MouseEvent) => {
    if (barDrag.swallowsClick()) return;
    if (swallowClick.current) {
      swallowClick.current = false;
      return;
    }
    const el = (e.target as HTMLElement).closest<HTMLElement>(".timed-event, .allday-bar");
    if (!el) return;
    const id = el.dataset.eventId;
    const event = p.events.find((ev) => ev.id === id);
    if (!event) return;
    // A click from Enter or Space has no pointer position: anchor at the item.
    const rect = el.getBoundingClientRect();
    const anchor =
      e.detail === 0
        ? { x: rect.left + Math.min(rect.width, 24), y: rect.top + 8 }
        : { x: e.clientX, y: e.clientY };
    popover.show(event, anchor);
  };

  // The all-day row takes one Tab stop too; the arrows, Home and End walk its bars.
  const [allDayFocus, setAllDayFocus] = useState<string | null>(null);
  const allDayStop = bars.some((b) => b.event.id === allDayFocus)
    ? allDayFocus
    : (bars[0]?.event.id ?? null);
  const onAllDayKey = (e: ReactKeyboardEvent<HTMLDivElement>) => {
    if (ignoredKey(e) || e.altKey) return;
    const el = (e.target as HTMLElement).closest<HTMLElement>(".allday-bar");
    if (!el) return;
    const order = [...bars].sort((a, b) => a.first - b.first || a.row - b.row);
    const at = order.findIndex((b) => b.event.id === el.dataset.eventId);
    const next =
      e.key === "ArrowRight" || e.key === "ArrowDown"
        ? order[at + 1]
        : e.key === "ArrowLeft" || e.key === "ArrowUp"
          ? order[at - 1]
          : e.key === "Home"
            ? order[0]
            : e.key === "End"
              ? order[order.length - 1]
              : undefined;
    if (!["ArrowRight", "ArrowDown", "ArrowLeft", "ArrowUp", "Home", "End"].includes(e.key)) return;
    e.preventDefault();
    e.stopPropagation();
    if (!next) return;
    setAllDayFocus(next.event.id);
    allDayRef.current
      ?.querySelector<HTMLElement>(`.allday-bar[data-event-id="${CSS.escape(next.event.id)}"]`)
      ?.focus();
  };

  // Keyboard: the day columns take one Tab stop and move it with the arrows;
  // Enter or Space opens the popover, Alt with the arrows edits as a drag does.
  const byTimeColumns = useMemo(() => byTime(columns), [columns]);
  const tabKey = tabStop(byTimeColumns, focusKey, todayIndex);
  const focusItem = (key: string) => {
    const el = columnsRef.current?.querySelector<HTMLElement>(`[data-key="${CSS.escape(key)}"]`);
    setFocusKey(key);
    el?.focus();
    el?.scrollIntoView({ block: "nearest" });
  };
  // A keyboard move goes through the gesture machine, so it asks what a drop
  // there would (the series scope, the guests' yes). Its day may lie beyond the
  // view (Alt+Right on the last day), so the write takes the date it was given.
  const keyMove = (
    item: TimedItem,
    el: HTMLElement,
    date: IsoDate,
    start: number,
    end: number,
    edge: MoveEdge,
  ) => {
    const toDay = dates.indexOf(date);
    const rect = el.getBoundingClientRect();
    const step = gestureStep<CalendarEvent, Slot>(
      IDLE,
      {
        type: "keyed",
        target: gestureTarget(item),
        edge,
        at: { x: rect.left, y: rect.bottom },
        // A day beyond the view is told apart from the event's own by its date.
        to: { day: toDay >= 0 ? toDay : -1, start, end },
      },
      sameSlot,
    );
    machine.current = step.state;
    keyedDate.current = date;
    if (step.write?.kind !== "readOnly") refocusId.current = item.event.id;
    if (step.state.kind === "choosingScope" || step.state.kind === "confirming") {
      setConfirm({
        gesture: {
          event: item.event,
          edge,
          dayIndex: item.dayIndex,
          start: item.start,
          end: item.end,
          grabOffset: 0,
          x: rect.left,
          y: rect.bottom,
          active: true,
          toDay: toDay >= 0 ? toDay : item.dayIndex,
          toStart: start,
          toEnd: end,
        },
        ask: step.state.kind === "choosingScope" ? "scope" : "guests",
        x: rect.left,
        y: rect.bottom + 8,
        date,
      });
    } else if (step.write) {
      writeOf(step.write);
    }
  };
  const onColumnsKey = (e: ReactKeyboardEvent<HTMLDivElement>) => {
    if (ignoredKey(e) || blocked) return;
    const el = (e.target as HTMLElement).closest<HTMLElement>(".timed-event");
    const item = el
      ? columns[Number(el.closest<HTMLElement>(".day-column")?.dataset.index)]?.find(
          (i) => i.key === el.dataset.key,
        )
      : undefined;
    const lower = e.key.toLowerCase();
    if ((lower === "n" || lower === "c") && !e.altKey && p.onCreateTimed) {
      e.preventDefault();
      e.stopPropagation();
      if (item) {
        const [a, b] = slotAfter(item);
        p.onCreateTimed(dates[item.dayIndex], a, b);
      } else {
        const day = todayIndex >= 0 ? todayIndex : 0;
        p.onCreateTimed(dates[day], 9 * 60, 10 * 60);
      }
      return;
    }
    if (!item || !el) return;
    if (e.altKey) {
      const edit = keyEdit(item, e);
      if (!edit) return;
      e.preventDefault();
      e.stopPropagation();
      if (item.segments !== 1 || !canMove) return;
      keyMove(
        item,
        el,
        addDays(dates[item.dayIndex], edit.dayDelta),
        edit.start,
        edit.end,
        edit.edge,
      );
      return;
    }
    if (e.shiftKey && e.key !== "Tab") return;
    if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      e.stopPropagation();
      const rect = el.getBoundingClientRect();
      refocusId.current = item.event.id;
      popover.show(item.event, { x: rect.left + Math.min(rect.width, 24), y: rect.top + 8 });
      return;
    }
    const next = navigate(byTimeColumns, item.key, e.key);
    if (next.kind === "none") {
      // Left and Right at the edge of the view stay here rather than stepping the view.
      if (e.key === "ArrowLeft" || e.key === "ArrowRight") e.stopPropagation();
      return;
    }
    e.preventDefault();
    e.stopPropagation();
    if (next.kind === "item") focusItem(next.key);
    else {
      refocusId.current = null;
      setFocusKey(null);
      focusFirstAfterStep.current = true;
      p.onStep?.(next.direction);
    }
  };
  const focusFirstAfterStep = useRef(false);
  // After a reload or a step of the view the focused item may be drawn anew;
  // the focus follows it rather than falling to the page.
  useEffect(() => {
    const root = columnsRef.current;
    if (!root) return;
    const lost = !document.activeElement || document.activeElement === document.body;
    if (focusFirstAfterStep.current && tabKey) {
      focusFirstAfterStep.current = false;
      root.querySelector<HTMLElement>(`[data-key="${CSS.escape(tabKey)}"]`)?.focus();
      return;
    }
    if (!lost || !refocusId.current) return;
    const el = root.querySelector<HTMLElement>(
      `[data-event-id="${CSS.escape(refocusId.current)}"]`,
    );
    // Focusing it also makes it the Tab stop (the columns' focus handler).
    el?.focus();
  });

  // The width of one day column, read before any item is drawn: items too narrow
  // for text are then drawn without it, which spares laying out text nobody sees.
  const [columnWidth, setColumnWidth] = useState<number | null>(null);
  useLayoutEffect(() => {
    const el = columnsRef.current;
    if (!el) return;
    // The observer also reports the size it starts with, in the first frame;
    // a width already known must not queue another render of the grid then.
    let known: number | null = null;
    const measure = () => {
      const width = Math.floor(el.clientWidth / days);
      if (width === known) return;
      known = width;
      setColumnWidth(width);
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [days]);

  // Crowded clusters placed again for the column's width: a readable item each.
  const placed = useMemo(
    () =>
      columns.map((items) =>
        items.map((item) => {
          const again = readablePlacement(item.slot, item.inset, columnWidth ?? 0);
          return again ? { ...item, ...again } : item;
        }),
      ),
    [columns, columnWidth],
  );

  // Scrolling: now in the middle on first display; zoom around the pointer.
  useLayoutEffect(() => {
    const el = scrollRef.current;
    if (!el) return;
    const minutes = nowMinutes ?? 8 * 60;
    el.scrollTop = initialScroll(minutes, 24 * hourHeight, el.clientHeight);
    // Only on first display.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  useGridZoom(scrollRef, hourHeight, p.onHourHeight);

  const ctx: ItemContext = useMemo(
    () => ({
      hourHeight,
      now: p.now,
      today: p.today,
      clockFormat: p.clockFormat,
      locale: p.locale,
      t,
    }),
    [hourHeight, p.now, p.today, p.clockFormat, p.locale, t],
  );

  // Hour columns.
  const refDay = dates[Math.floor(days / 2)];
  const shownGutters = useMemo(() => [...gutters].reverse(), [gutters]);
  const primaryHours = useMemo(() => {
    const solar = safe(() => solarDayForZone(displayZone, refDay));
    return Array.from({ length: 24 }, (_, h) => ({
      text: hourLabel(h, p.clockFormat, p.locale),
      phase: dayPhase(h * 60, solar),
    }));
  }, [displayZone, refDay, p.clockFormat, p.locale]);
  const gutterHours = useMemo(
    () =>
      shownGutters.map((g) => {
        const marks = safe(() => hourMarksInZone(g.zone, displayZone, refDay)) ?? [];
        const solar = safe(() => solarDayForZone(g.zone, refDay));
        return marks.map((m, h) => ({
          text: h === 0 ? "" : formatClock(m, p.clockFormat, p.locale),
          phase: dayPhase(m, solar),
        }));
      }),
    [shownGutters, displayZone, refDay, p.clockFormat, p.locale],
  );

  const template = `${"52px ".repeat(shownGutters.length)}64px repeat(${days}, minmax(0, 1fr))`;
  const gutterWidth = 52 * shownGutters.length + 64;

  // Ghosts of the form's draft.
  const draftGhosts = useMemo(() => {
    if (!p.draftGhost) return [];
    try {
      return splitAcrossDays(
        { utc: p.draftGhost.start },
        { utc: p.draftGhost.end },
        rangeStart,
        displayZone,
        days,
      );
    } catch {
      return [];
    }
  }, [p.draftGhost, rangeStart, displayZone, days]);

  const draftColor = p.draftColor ?? "var(--accent)";
  const hoveredItem =
    hovered && !move && !selection ? placed.flat().find((i) => i.key === hovered) : undefined;

  return (
    <div
      className={`time-grid days-${days}${p.overridden ? " overridden" : ""}`}
      style={{ ["--hour-height" as string]: `${hourHeight}px` }}
      onClickCapture={(e) => {
        if (swallowClick.current) {
          swallowClick.current = false;
          e.stopPropagation();
        }
      }}
    >
      <div className="week-header" style={{ gridTemplateColumns: template }}>
        {shownGutters.map((g) => (
          <button
            key={g.zone}
            type="button"
            draggable={p.onReorderGutters !== undefined && !g.temp}
            onDragStart={(e) => {
              setDraggedGutter(g.zone);
              e.dataTransfer.effectAllowed = "move";
            }}
            onDragEnd={() => setDraggedGutter(null)}
            onDragOver={(e) => {
              if (draggedGutter && draggedGutter !== g.zone) e.preventDefault();
            }}
            onDrop={(e) => {
              e.preventDefault();
              if (!draggedGutter) return;
              const moved = moveZone(shownGutters, draggedGutter, g.zone);
              setDraggedGutter(null);
              // The labels stand in reverse settings order; hand the list back as stored.
              if (moved !== shownGutters) p.onReorderGutters?.([...moved].reverse());
            }}
            className={`tz-label${g.temp ? " tz-label-temp" : ""}${draggedGutter === g.zone ? " dragging" : ""}`}
            title={g.city ? `${g.city} · ${g.zone}` : g.zone}
            disabled={g.temp}
            onClick={(e) => p.onPromoteGutter?.(g, e.currentTarget.getBoundingClientRect())}
          >
            {g.label ?? g.zone}
          </button>
        ))}
        <button
          type="button"
          className={`tz-label primary${p.overridden ? " tz-label-override" : ""}`}
          title={p.primaryCity ? `${p.primaryCity} · ${displayZone}` : displayZone}
          onClick={(e) => p.onPrimaryLabel?.(e.currentTarget.getBoundingClientRect())}
        >
          {p.primaryLabel ?? ""}
        </button>
        {dates.map((date) => (
          <div
            key={date}
            className={`day-head${date === p.today ? " today" : ""}${date < p.today ? " is-past" : ""}`}
            data-date={date}
          >
            <button
              type="button"
              className="day-head-button"
              title={t("cmd.view.day")}
              onClick={() => p.onSelectDay?.(date)}
            >
              <span className="day-head-weekday">
                <span className="day-head-short">{shortWeekday(t, date)}</span>
                <span className="day-head-narrow">{t("weekday.narrow", weekdayIndex(date))}</span>
              </span>
              <span className="day-head-num">{Number(date.slice(8))}</span>
            </button>
            {p.dayMark?.(date)}
          </div>
        ))}
      </div>

      <div
        className="allday-row"
        style={{ gridTemplateColumns: `${gutterWidth}px minmax(0, 1fr)` }}
      >
        <div className="allday-gutter">{t("event.allDay")}</div>
        <div
          ref={allDayRef}
          className="allday-days"
          style={{
            gridTemplateColumns: `repeat(${days}, minmax(0, 1fr))`,
            gridTemplateRows: `repeat(${Math.max(1, barRows + (allDaySel || p.allDayDraftGhost ? 1 : 0))}, 22px)`,
          }}
          onPointerDown={onAllDayDown}
          onClick={onItemClick}
          onKeyDown={onAllDayKey}
          onFocus={(e) => {
            const id = (e.target as HTMLElement).dataset.eventId;
            if (id) setAllDayFocus(id);
          }}
          role="group"
          aria-label={t("a11y.allDayEvents")}
        >
          {todayIndex !== 0 && (
            <div
              className="allday-past"
              style={{
                width: `${(Math.max(0, todayIndex < 0 ? (dates[0] < p.today ? days : 0) : todayIndex) / days) * 100}%`,
              }}
            />
          )}
          {bars.map((bar) => (
            <button
              key={bar.event.id}
              type="button"
              data-event-id={bar.event.id}
              data-calendar-id={bar.event.calendarId}
              className={`allday-bar${kindClass(bar.event)}${pastClass(bar.event, p.now, p.today)}`}
              style={{
                gridColumn: `${bar.first + 1} / span ${bar.count}`,
                gridRow: bar.row + 1,
                ["--event-color" as string]: bar.event.color,
              }}
              title={`${bar.event.title} (${bar.event.calendarSummary})`}
              aria-label={eventLabel(bar.event, dates[bar.first], null, ctx)}
              tabIndex={bar.event.id === allDayStop ? 0 : -1}
              onPointerDown={(e) => {
                const i = dayAt(e.clientX, allDayRef);
                if (i === null || blocked) return;
                barGrab.current = { first: bar.first, count: bar.count, color: bar.event.color };
                barDrag.press(bar.event, dates[i], e);
              }}
            >
              {bar.startsBefore && "← "}
              {bar.event.duplicates && bar.event.duplicates.length > 0 && (
                <span className="event-dup-mark" aria-hidden="true" />
              )}
              {displayTitle(bar.event, t)}
              {bar.endsAfter && " →"}
            </button>
          ))}
          {barDrag.dragging && barGrab.current && (
            <div
              className="allday-ghost"
              style={{
                gridColumn: `${Math.min(days, Math.max(1, barGrab.current.first + 1 + daysBetween(barDrag.dragging.origin, barDrag.dragging.over)))} / span ${barGrab.current.count}`,
                gridRow: barRows + 1,
                ["--event-color" as string]: barGrab.current.color,
              }}
            />
          )}
          {allDaySel && (
            <div
              className="allday-ghost"
              style={{
                gridColumn: `${Math.min(allDaySel.anchor, allDaySel.current) + 1} / span ${Math.abs(allDaySel.current - allDaySel.anchor) + 1}`,
                gridRow: barRows + 1,
                ["--event-color" as string]: draftColor,
              }}
            />
          )}
          {p.allDayDraftGhost && (
            <AllDayDraft
              ghost={p.allDayDraftGhost}
              dates={dates}
              row={barRows + 1}
              color={draftColor}
            />
          )}
        </div>
      </div>

      <div className="grid-scroll" ref={scrollRef}>
        <div
          className="grid-body"
          style={{ gridTemplateColumns: template, height: 24 * hourHeight }}
        >
          {gutterHours.map((hours, gi) => (
            <div key={shownGutters[gi].zone} className="hour-column extra">
              {hours.map((h, i) => (
                <div key={i} className={`hour-cell phase-${h.phase}`}>
                  <span>{h.text}</span>
                </div>
              ))}
            </div>
          ))}
          <div className="hour-column primary">
            {primaryHours.map((h, i) => (
              <div key={i} className={`hour-cell phase-${h.phase}`}>
                <span>{h.text}</span>
              </div>
            ))}
            {todayIndex >= 0 && nowMinutes !== null && (
              <div
                className="now-chip"
                style={{ top: `${(nowMinutes / 1440) * 100}%`, left: 52 * shownGutters.length }}
                title={shownGutters
                  .map(
                    (g) =>
                      `${g.label ?? g.zone} ${safe(() => clockInZone(p.now, g.zone, p.clockFormat, p.locale)) ?? ""}`,
                  )
                  .join("\n")}
              >
                {formatClock(nowMinutes, p.clockFormat, p.locale)}
              </div>
            )}
          </div>
          <div
            ref={columnsRef}
            className="day-columns"
            style={{ gridColumn: `${shownGutters.length + 2} / span ${days}` }}
            onPointerDown={onColumnsDown}
            onClick={onItemClick}
            onKeyDown={onColumnsKey}
            onFocus={(e) => {
              const key = (e.target as HTMLElement).dataset.key;
              if (key && key !== focusKey) setFocusKey(key);
            }}
            role="group"
            aria-label={t("a11y.events")}
            // With no event shown the columns themselves take the Tab stop, for N.
            tabIndex={tabKey ? undefined : 0}
          >
            {todayIndex >= 0 && nowMinutes !== null && (
              <div className="now-line-faint" style={{ top: `${(nowMinutes / 1440) * 100}%` }} />
            )}
            {placed.map((items, di) => (
              <div
                key={dates[di]}
                className={`day-column${dates[di] < p.today ? " is-past" : ""}${di === todayIndex ? " today" : ""}`}
                data-date={dates[di]}
                data-index={di}
                style={{ left: `${(di / days) * 100}%`, width: `${100 / days}%` }}
              >
                {di === todayIndex && nowMinutes !== null && (
                  <>
                    <div
                      className="today-wash"
                      style={{ height: `${(nowMinutes / 1440) * 100}%` }}
                    />
                    <div className="now-line" style={{ top: `${(nowMinutes / 1440) * 100}%` }} />
                  </>
                )}
                {columnWidth !== null && (
                  <DayItems
                    items={items}
                    ctx={ctx}
                    columnWidth={columnWidth}
                    // Only the dragged item's own column hears of the drag.
                    movingId={move?.active && move.dayIndex === di ? move.event.id : null}
                    informational={informational}
                    date={dates[di]}
                    tabKey={tabKey}
                    onPress={onPress}
                    onHover={onHover}
                  />
                )}
                {p.logChips?.(dates[di])}
                {draftGhosts
                  .filter((g) => g.dayIndex === di)
                  .map((g) => (
                    <div
                      key={`draft-${g.startMinutes}`}
                      className="grid-ghost draft"
                      style={{
                        top: `${(g.startMinutes / 1440) * 100}%`,
                        height: `${((Math.max(g.endMinutes, g.startMinutes + DRAFT_GHOST_MIN_MINUTES) - g.startMinutes) / 1440) * 100}%`,
                        ["--event-color" as string]: draftColor,
                      }}
                    />
                  ))}
                {selection && selection.day === di && selection.current !== selection.anchor && (
                  <Ghost
                    span={selectionSpan(selection.anchor, selection.current)}
                    color={draftColor}
                    ctx={ctx}
                  />
                )}
              </div>
            ))}
            <div className="day-columns-overlay">
              {move?.active && <MoveGhost proposal={proposal} days={days} ctx={ctx} />}
              {hoveredItem && (
                // Over the columns, not in one: the flag may be wider than its day.
                <div
                  className="hover-flag-lane"
                  style={{
                    left: `${(hoveredItem.dayIndex / days) * 100}%`,
                    width: `calc(${100 / days}% - 1px)`,
                  }}
                >
                  <HoverFlag
                    item={hoveredItem}
                    ctx={ctx}
                    end={days > 1 && hoveredItem.dayIndex >= days / 2}
                  />
                </div>
              )}
            </div>
          </div>
        </div>
      </div>

      {confirm?.ask === "scope" && (
        <ScopePrompt
          x={confirm.x}
          y={confirm.y}
          t={t}
          onChoose={(scope) => answer({ type: "scope", scope })}
          onCancel={() => answer({ type: "cancel" })}
        />
      )}
      {confirm?.ask === "guests" && (
        <MoveConfirm
          x={confirm.x}
          y={confirm.y}
          text={moveConfirmText(confirm.gesture, confirm.date ?? dates[confirm.gesture.toDay], ctx)}
          warn={
            !!confirm.gesture.event.responseStatus &&
            !(confirm.gesture.event.attendees ?? []).some((a) => a.self && a.organizer)
          }
          t={t}
          onMove={() => {
            // A keyboard move waits only on the guests' question.
            if (!confirm.date) return answer({ type: "confirm" });
            const g = confirm.gesture;
            const date = confirm.date;
            setConfirm(null);
            p.onMove?.(g.event, date, g.toStart, g.toEnd);
          }}
          onCancel={() => (confirm.date ? setConfirm(null) : answer({ type: "cancel" }))}
        />
      )}
      {popover.element}
      {barDrag.element}
    </div>
  );
}

// A drag re-renders the grid on every step; the columns' items only when their inputs change.
const DayItems = memo(function DayItems(p: {
  items: TimedItem[];
  ctx: ItemContext;
  columnWidth: number;
  movingId: string | null;
  informational: ReadonlySet<string>;
  date: IsoDate;
  tabKey: string | null;
  onPress(item: TimedItem, edge: MoveEdge, e: ReactPointerEvent): void;
  onHover(key: string | null): void;
}) {
  return p.items.map((item) => (
    <TimedItemView
      key={item.key}
      item={item}
      ctx={p.ctx}
      moving={p.movingId === item.event.id}
      informational={p.informational.has(item.event.calendarId)}
      bare={tooNarrowForText(item.width, p.columnWidth)}
      label={eventLabel(item.event, p.date, { start: item.start, end: item.end }, p.ctx)}
      tabbable={item.key === p.tabKey}
      onPress={p.onPress}
      onHover={p.onHover}
    />
  ));
});

function safe<T>(f: () => T): T | undefined {
  try {
    return f();
  } catch {
    return undefined;
  }
}

interface ProposalStore {
  get(): MoveGesture | null;
  set(g: MoveGesture | null): void;
  subscribe(listener: () => void): () => void;
}

function createProposalStore(): ProposalStore {
  let current: MoveGesture | null = null;
  const listeners = new Set<() => void>();
  return {
    get: () => current,
    set(g) {
      if (g === current) return;
      current = g;
      for (const l of listeners) l();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/**
 * The ghost of a drag's proposed slot, in a lane over the target day column.
 * A drag step writes the lane's transform and the ghost's box and text straight
 * from the proposal, without rendering: the step's whole work is this one
 * element. The lane is its own layout root and layer, so moving it never
 * relays or repaints a column of items.
 */
function MoveGhost({
  proposal,
  days,
  ctx,
}: {
  proposal: ProposalStore;
  days: number;
  ctx: ItemContext;
}) {
  const laneRef = useRef<HTMLDivElement>(null);
  const ghostRef = useRef<HTMLDivElement>(null);
  const { clockFormat, locale } = ctx;
  useLayoutEffect(() => {
    const draw = () => {
      const g = proposal.get();
      const lane = laneRef.current;
      const ghost = ghostRef.current;
      if (!lane || !ghost) return;
      lane.hidden = !g?.active;
      if (!g?.active) return;
      // The lane is one column wide less the column's 1-pixel border, so a
      // column's pitch is its own width plus that pixel.
      lane.style.transform = `translateX(calc(${g.toDay} * (100% + 1px)))`;
      ghost.style.top = `${(g.toStart / 1440) * 100}%`;
      ghost.style.height = `${((g.toEnd - g.toStart) / 1440) * 100}%`;
      ghost.style.setProperty("--event-color", g.event.color);
      ghost.textContent = formatClockRange(g.toStart, g.toEnd, clockFormat, locale);
    };
    draw();
    return proposal.subscribe(draw);
  }, [proposal, clockFormat, locale]);
  return (
    <div
      ref={laneRef}
      className="move-ghost-lane"
      // A day column's items are placed inside its 1-pixel right border.
      style={{ width: `calc(${100 / days}% - 1px)` }}
    >
      <div ref={ghostRef} className="grid-ghost" />
    </div>
  );
}

function Ghost({ span, color, ctx }: { span: [number, number]; color: string; ctx: ItemContext }) {
  return (
    <div
      className="grid-ghost"
      style={{
        top: `${(span[0] / 1440) * 100}%`,
        height: `${((span[1] - span[0]) / 1440) * 100}%`,
        ["--event-color" as string]: color,
      }}
    >
      {formatClockRange(span[0], span[1], ctx.clockFormat, ctx.locale)}
    </div>
  );
}

// The flag is at least this wide, so a cramped item's title reads in full.
const FLAG_MIN_PX = 168;

function HoverFlag({ item, ctx, end }: { item: TimedItem; ctx: ItemContext; end: boolean }) {
  const location = shownLocation(item.event);
  // In the right half of the week the flag grows leftwards, staying in the grid.
  const width = `max(${item.placement.width}, ${FLAG_MIN_PX}px)`;
  return (
    <div
      className="event-hover-flag overlaid"
      aria-hidden="true"
      style={{
        top: `${(item.start / 1440) * 100}%`,
        ...(end
          ? { right: `calc(100% - (${item.placement.left}) - (${item.placement.width}))` }
          : { left: item.placement.left }),
        width,
        ["--event-color" as string]: item.event.color,
      }}
    >
      <TitleLine event={item.event} t={ctx.t} />
      <span className="event-time">
        {formatClockRange(item.start, item.end, ctx.clockFormat, ctx.locale)}
      </span>
      {location && <span className="event-location">{location}</span>}
    </div>
  );
}

function AllDayDraft({
  ghost,
  dates,
  row,
  color,
}: {
  ghost: { first: IsoDate; last: IsoDate };
  dates: IsoDate[];
  row: number;
  color: string;
}) {
  if (ghost.first > ghost.last) return null;
  const from = dates.findIndex((d) => d >= ghost.first);
  if (from < 0 || dates[from] > ghost.last) return null;
  let to = from;
  while (to + 1 < dates.length && dates[to + 1] <= ghost.last) to++;
  return (
    <div
      className="allday-ghost"
      style={{
        gridColumn: `${from + 1} / span ${to - from + 1}`,
        gridRow: row,
        ["--event-color" as string]: color,
      }}
    />
  );
}
