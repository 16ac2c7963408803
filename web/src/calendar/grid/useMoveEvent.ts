import { useCallback, useRef } from "react";
import { track } from "../../foundation/analytics";
import type { ShowToast } from "../../foundation/shell/toast";
import type { Translate } from "../../foundation/shell/translate";
import { jsonInit } from "../../foundation/transport";
import type { CalendarEvent } from "../model";
import { formatClockRange, type ClockFormat, type IsoDate, type Locale, type Zone } from "../time";
import { shortWeekday } from "./MoveConfirm";
import { planMove, undoPayload } from "./moveRequest";

export interface MoveDeps {
  displayZone: Zone;
  clockFormat: ClockFormat;
  locale: Locale;
  setEvents(update: (events: CalendarEvent[]) => CalendarEvent[]): void;
  reload(): Promise<void> | void;
  showToast: ShowToast;
  t: Translate;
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

/** The grid's move and read-only handlers: optimistic move, restore on refusal, toast with Undo. */
export function useMoveEvent(deps: MoveDeps) {
  const ref = useRef(deps);
  ref.current = deps;

  const move = useCallback(
    async (event: CalendarEvent, date: IsoDate, start: number, end: number) => {
      const d = ref.current;
      const { t } = d;
      let plan;
      try {
        plan = planMove(event, date, start, end, d.displayZone);
      } catch {
        d.showToast(t("err.move", "invalid time"));
        return;
      }
      d.setEvents(replaceById(plan.moved));
      let reply: Response;
      try {
        reply = await fetch(
          `/api/events/${encodeURIComponent(event.id)}`,
          jsonInit("PATCH", plan.payload),
        );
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
      const target = `${shortWeekday(t, date)} ${formatClockRange(start, end, d.clockFormat, d.locale)}`;
      d.showToast({
        text: t("toast.moved", target),
        undo: () => {
          const now = ref.current;
          now.setEvents(replaceById(event));
          void fetch(
            `/api/events/${encodeURIComponent(event.id)}`,
            jsonInit("PATCH", undoPayload(event, now.displayZone)),
          )
            // Said once the event is back, so a screen reader hears the undo too.
            .then((reply) => {
              if (reply.ok) ref.current.showToast(ref.current.t("toast.undone"));
            })
            .catch(() => undefined)
            .finally(() => void ref.current.reload());
        },
      });
    },
    [],
  );

  const readOnlyDrag = useCallback(() => {
    ref.current.showToast(ref.current.t("err.readOnlyDrag"));
  }, []);

  return { move, readOnlyDrag };
}
