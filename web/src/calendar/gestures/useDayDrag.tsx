import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import type { Translate } from "../../foundation/shell/translate";
import { MoveConfirm } from "../grid/MoveConfirm";
import { isWritableEvent, type CalendarEvent } from "../model";
import type { IsoDate } from "../time";
import {
  gestureStep,
  IDLE,
  type GestureEvent,
  type GestureState,
  type GestureWrite,
  type Point,
  type SeriesScope,
} from "./machine";
import { ScopePrompt } from "./ScopePrompt";

export interface DayDragHandlers {
  onShift?(event: CalendarEvent, days: number, scope?: SeriesScope): void;
  onCopyShifted?(event: CalendarEvent, days: number): void;
  onReadOnlyDrag?(event: CalendarEvent): void;
}

/** Whole days from `a` to `b`. */
export function daysBetween(a: IsoDate, b: IsoDate): number {
  return Math.round((Date.parse(`${b}T00:00:00Z`) - Date.parse(`${a}T00:00:00Z`)) / 86_400_000);
}

type DayGesture = GestureState<CalendarEvent, IsoDate>;
const sameDay = (a: IsoDate, b: IsoDate) => a === b;

const hasOtherGuests = (e: CalendarEvent) => (e.attendees ?? []).some((a) => !a.self);

/**
 * Dragging an event from day to day (the month view's chips, the all-day
 * row's bars), driven by the shared gesture machine. `dateAt` reads the day
 * under a viewport point. While a drag runs, `over` is the day it proposes.
 */
export function useDayDrag(
  h: DayDragHandlers & { t: Translate; dateAt(at: Point): IsoDate | null },
) {
  const handlers = useRef(h);
  handlers.current = h;
  const [state, setState] = useState<DayGesture>(IDLE);
  const ref = useRef<DayGesture>(IDLE);
  const swallow = useRef(false);
  const set = useCallback((s: DayGesture) => {
    ref.current = s;
    setState(s);
  }, []);

  const write = useCallback((w: GestureWrite<CalendarEvent, IsoDate>) => {
    const o = handlers.current;
    if (w.kind === "readOnly") o.onReadOnlyDrag?.(w.event);
    else if (w.kind === "copy") o.onCopyShifted?.(w.event, daysBetween(w.from, w.to));
    else o.onShift?.(w.event, daysBetween(w.from, w.to), w.scope);
  }, []);

  const step = useCallback(
    (e: GestureEvent<CalendarEvent, IsoDate>) => {
      const next = gestureStep(ref.current, e, sameDay);
      set(next.state);
      if (next.swallowClick) {
        swallow.current = true;
        // The click, if any, follows the pointer-up in the same task.
        setTimeout(() => (swallow.current = false), 0);
      }
      if (next.write) write(next.write);
    },
    [set, write],
  );

  const canDrag = h.onShift !== undefined;
  /** A press on an event shown on `date`. */
  const press = useCallback(
    (event: CalendarEvent, date: IsoDate, e: React.PointerEvent) => {
      if (e.button !== 0 || !canDrag || ref.current.kind !== "idle") return;
      e.stopPropagation();
      step({
        type: "press",
        target: {
          event,
          origin: date,
          readOnly: !isWritableEvent(event),
          guests: hasOtherGuests(event),
          series: Boolean(event.seriesId),
        },
        edge: "card",
        at: { x: e.clientX, y: e.clientY },
        copy: e.altKey && handlers.current.onCopyShifted !== undefined,
      });
    },
    [canDrag, step],
  );

  const live = state.kind === "pressed" || state.kind === "dragging";
  useEffect(() => {
    if (!live) return;
    const at = (e: PointerEvent) => ({ x: e.clientX, y: e.clientY });
    const onMove = (e: PointerEvent) => {
      const s = ref.current;
      if (s.kind !== "pressed" && s.kind !== "dragging") return;
      const to = handlers.current.dateAt(at(e)) ?? (s.kind === "dragging" ? s.to : s.target.origin);
      step({ type: "pointer", at: at(e), to });
    };
    const onUp = (e: PointerEvent) => step({ type: "release", at: at(e) });
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.stopPropagation();
      step({ type: "cancel" });
    };
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
      window.removeEventListener("keydown", onKey, true);
    };
  }, [live, step]);

  const cancel = useCallback(() => step({ type: "cancel" }), [step]);
  let element: ReactNode = null;
  if (state.kind === "choosingScope") {
    element = (
      <ScopePrompt
        x={state.at.x}
        y={state.at.y + 8}
        t={h.t}
        onChoose={(scope) => step({ type: "scope", scope })}
        onCancel={cancel}
      />
    );
  } else if (state.kind === "confirming") {
    const ev = state.target.event;
    element = (
      <MoveConfirm
        x={state.at.x}
        y={state.at.y + 8}
        text={h.t("move.confirm", state.to)}
        warn={!!ev.responseStatus && !(ev.attendees ?? []).some((a) => a.self && a.organizer)}
        t={h.t}
        onMove={() => step({ type: "confirm" })}
        onCancel={cancel}
      />
    );
  }

  return {
    press,
    /** The dragged event and the day it would land on, while a drag runs. */
    dragging:
      state.kind === "dragging"
        ? { id: state.target.event.id, origin: state.target.origin, over: state.to }
        : null,
    /** True right after a drag ended: the click it fires is not a click on the event. */
    swallowsClick: () => swallow.current,
    element,
  };
}
