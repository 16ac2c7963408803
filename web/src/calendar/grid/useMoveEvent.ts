import { useCallback, useRef } from "react";
import { track } from "../../foundation/analytics";
import type { ShowToast } from "../../foundation/shell/toast";
import type { Translate } from "../../foundation/shell/translate";
import { jsonInit } from "../../foundation/transport";
import type { CalendarEvent, EventWrite } from "../model";
import {
  addDays,
  dateInZone,
  formatClockRange,
  minutesInZone,
  type ClockFormat,
  type IsoDate,
  type Locale,
  type Zone,
} from "../time";
import { shortWeekday } from "./MoveConfirm";
import { planMove, planNudge, planShift, undoPayload } from "./moveRequest";
import { changeCommand, createCommand } from "../../undo/eventCommands";
import type { SeriesScope } from "../gestures/machine";
import { duplicatePayload } from "../popover/duplicate";
import type { UndoApi } from "../../undo/useUndo";

export interface MoveDeps {
  displayZone: Zone;
  clockFormat: ClockFormat;
  locale: Locale;
  setEvents(update: (events: CalendarEvent[]) => CalendarEvent[]): void;
  reload(): Promise<void> | void;
  showToast: ShowToast;
  t: Translate;
  /** The window's history: a stored move becomes one undoable step. */
  history?: Pick<UndoApi, "record" | "undo" | "eventWrites">;
}

async function errorOf(reply: Response): Promise<string | number> {
  try {
    const body = (await reply.json()) as { error?: unknown };
    if (typeof body.error === "string" && body.error) return body.error;
  } catch {
    // No readable body: the status stands for the error.
  }
  return reply.status;
}

const replaceById = (event: CalendarEvent) => (list: CalendarEvent[]) =>
  list.map((e) => (e.id === event.id ? event : e));

/** An event's length in minutes. */
function lengthOf(event: CalendarEvent): number {
  if (!event.startUtc || !event.endUtc) return 0;
  return Math.round((Date.parse(event.endUtc) - Date.parse(event.startUtc)) / 60_000);
}

/** The day an event starts on in the view: its own date when all-day. */
function firstDayShown(event: CalendarEvent, displayZone: Zone): IsoDate {
  if (event.allDay || !event.startUtc) return event.startWall.slice(0, 10);
  return dateInZone(displayZone, event.startUtc);
}

const eventPath = (id: string, scope?: SeriesScope) =>
  `/api/events/${encodeURIComponent(id)}${scope ? `?scope=${scope}` : ""}`;

/**
 * The views' move, copy and read-only handlers: optimistic move, restore on
 * refusal, a toast with Undo, and one undoable step in the window's history.
 */
export function useMoveEvent(deps: MoveDeps) {
  const ref = useRef(deps);
  ref.current = deps;

  /** Stores a planned move; `where` names the target for the toast. */
  const send = useCallback(
    async (
      event: CalendarEvent,
      plan: { moved: CalendarEvent; payload: EventWrite },
      where: string,
      scope?: SeriesScope,
    ) => {
      const d = ref.current;
      const { t } = d;
      d.setEvents(replaceById(plan.moved));
      let reply: Response;
      try {
        reply = await fetch(eventPath(event.id, scope), jsonInit("PATCH", plan.payload));
      } catch {
        d.setEvents(replaceById(event));
        void d.reload();
        d.showToast(t("err.moveNetwork"));
        return;
      }
      if (!reply.ok) {
        const error = await errorOf(reply);
        d.setEvents(replaceById(event));
        void d.reload();
        d.showToast(error === "read_only_calendar" ? t("err.moveReadOnly") : t("err.move", error));
        return;
      }
      void d.reload();
      track("event_moved");
      const text = t("toast.moved", where);
      const history = d.history;
      // Splitting a series is not taken back by one more change.
      if (scope === "following") {
        d.showToast(text);
        return;
      }
      if (history) {
        history.record(
          changeCommand(
            t("undo.move", event.title),
            history.eventWrites,
            { event, payload: undoPayload(event, d.displayZone) },
            { event: plan.moved, payload: plan.payload },
            scope,
          ),
        );
        d.showToast({ text, undo: history.undo });
        return;
      }
      d.showToast({
        text,
        undo: () => {
          const now = ref.current;
          now.setEvents(replaceById(event));
          void fetch(
            eventPath(event.id, scope),
            jsonInit("PATCH", undoPayload(event, now.displayZone)),
          )
            .catch(() => undefined)
            .finally(() => void ref.current.reload());
        },
      });
    },
    [],
  );

  const move = useCallback(
    async (
      event: CalendarEvent,
      date: IsoDate,
      start: number,
      end: number,
      scope?: SeriesScope,
    ) => {
      const d = ref.current;
      let plan;
      try {
        plan = planMove(event, date, start, end, d.displayZone);
      } catch {
        d.showToast(d.t("err.move", "invalid time"));
        return;
      }
      const where = `${shortWeekday(d.t, date)} ${formatClockRange(start, end, d.clockFormat, d.locale)}`;
      await send(event, plan, where, scope);
    },
    [send],
  );

  /** A move by whole days (month view, all-day row), keeping the time of day. */
  const shift = useCallback(
    async (event: CalendarEvent, days: number, scope?: SeriesScope) => {
      const d = ref.current;
      let plan;
      try {
        plan = planShift(event, days, d.displayZone);
      } catch {
        d.showToast(d.t("err.move", "invalid time"));
        return;
      }
      const day = addDays(firstDayShown(event, d.displayZone), days);
      const date = new Intl.DateTimeFormat(d.locale, {
        month: "short",
        day: "numeric",
        timeZone: "UTC",
      }).format(new Date(`${day}T12:00:00Z`));
      await send(event, plan, `${shortWeekday(d.t, day)} ${date}`, scope);
    },
    [send],
  );

  /** A copy of `event` at the given walls (an Alt-drag), undoable as a creation. */
  const copy = useCallback(async (event: CalendarEvent, payload: EventWrite) => {
    const d = ref.current;
    const { t } = d;
    let id: string | undefined;
    try {
      const reply = await fetch(
        "/api/events",
        jsonInit("POST", { ...duplicatePayload(event, d.displayZone), ...payload }),
      );
      if (!reply.ok) {
        d.showToast(t("err.duplicate", (await errorOf(reply)) ?? reply.status));
        return;
      }
      id = ((await reply.json()) as { id?: string }).id;
    } catch {
      d.showToast(t("err.duplicateNetwork"));
      return;
    }
    await d.reload();
    track("event_created");
    const history = d.history;
    if (!id || !history) return;
    history.record(
      createCommand(
        t("undo.duplicate", event.title),
        history.eventWrites,
        id,
        history.eventWrites.current(id),
      ),
    );
    d.showToast({ text: t("toast.duplicated", event.title), undo: history.undo });
  }, []);

  const copyTo = useCallback(
    (event: CalendarEvent, date: IsoDate, start: number, end: number) => {
      try {
        void copy(event, planMove(event, date, start, end, ref.current.displayZone).payload);
      } catch {
        ref.current.showToast(ref.current.t("err.move", "invalid time"));
      }
    },
    [copy],
  );
  const copyShifted = useCallback(
    (event: CalendarEvent, days: number) => {
      try {
        void copy(event, planShift(event, days, ref.current.displayZone).payload);
      } catch {
        ref.current.showToast(ref.current.t("err.move", "invalid time"));
      }
    },
    [copy],
  );

  /**
   * A move by `minutes` from where the event is (keyboard moves), one undoable
   * step like a drag.
   */
  const moveBy = useCallback(
    async (event: CalendarEvent, minutes: number, scope?: SeriesScope) => {
      const d = ref.current;
      let plan;
      try {
        plan = planNudge(event, minutes, d.displayZone);
      } catch {
        d.showToast(d.t("err.move", "invalid time"));
        return;
      }
      const start = minutesInZone(plan.moved.startUtc ?? "", d.displayZone);
      const day = dateInZone(d.displayZone, plan.moved.startUtc ?? "");
      const where = `${shortWeekday(d.t, day)} ${formatClockRange(start, start + lengthOf(event), d.clockFormat, d.locale)}`;
      await send(event, plan, where, scope);
    },
    [send],
  );

  const readOnlyDrag = useCallback(() => {
    ref.current.showToast(ref.current.t("err.readOnlyDrag"));
  }, []);

  return { move, shift, moveBy, copyTo, copyShifted, readOnlyDrag };
}
