import { useMemo, useRef } from "react";
import { track } from "../../foundation/analytics";
import type { ShowToast } from "../../foundation/shell/toast";
import { jsonInit } from "../../foundation/transport";
import type { Translator } from "../../lang";
import type { CalendarEvent } from "../model";
import type { PopoverHandlers, RsvpResponse } from "./types";
import { createCommand, deleteCommand } from "../../undo/eventCommands";
import type { UndoApi } from "../../undo/useUndo";
import { duplicatePayload } from "./duplicate";

export interface EventActionOptions {
  t: Translator;
  showToast: ShowToast;
  displayZone: string;
  reload(): Promise<void> | void;
  setEvents(update: (events: CalendarEvent[]) => CalendarEvent[]): void;
  /** The form openers; copy is offered only while the user has a writable calendar. */
  openEdit(event: CalendarEvent): void;
  openCopy?(event: CalendarEvent): void;
  /** The window's history: deletes and duplicates become undoable steps. */
  history?: Pick<UndoApi, "record" | "undo" | "eventWrites">;
}

async function errorOf(reply: Response): Promise<string | undefined> {
  try {
    const body = (await reply.json()) as { error?: unknown };
    return typeof body.error === "string" && body.error ? body.error : undefined;
  } catch {
    return undefined;
  }
}

const eventPath = (id: string) => `/api/events/${encodeURIComponent(id)}`;

/** The popover's handlers: answering, auto-decline, delete, edit and copy. */
export function useEventActions(o: EventActionOptions): PopoverHandlers {
  const opts = useRef(o);
  opts.current = o;
  const canCopy = o.openCopy !== undefined;

  return useMemo<PopoverHandlers>(() => {
    /** Sends one request; reports failure with the given toasts and always reloads. */
    async function send(
      path: string,
      init: RequestInit,
      network: "err.rsvpNetwork" | "err.autoDeclineNetwork",
      refused: "err.rsvp" | "err.autoDecline",
    ): Promise<boolean> {
      const { t, showToast, reload } = opts.current;
      try {
        const reply = await fetch(path, init);
        if (!reply.ok) {
          showToast(t(refused, (await errorOf(reply)) ?? reply.status));
          return false;
        }
        return true;
      } catch {
        showToast(t(network));
        return false;
      } finally {
        void reload();
      }
    }

    return {
      edit: (event) => opts.current.openEdit(event),
      duplicate: canCopy ? (event) => opts.current.openCopy?.(event) : undefined,
      answer: (event, response: RsvpResponse) => {
        void send(
          `${eventPath(event.id)}/rsvp`,
          jsonInit("POST", { response }),
          "err.rsvpNetwork",
          "err.rsvp",
        ).then((ok) => ok && track("invite_responded", { response }));
      },
      autoDecline: (event, on) => {
        void send(
          `${eventPath(event.id)}/auto-decline`,
          jsonInit("POST", { autoDecline: on }),
          "err.autoDeclineNetwork",
          "err.autoDecline",
        ).then((ok) => ok && track("auto_decline_toggled", { autoDecline: on }));
      },
      delete: (event) => {
        const { t, showToast, reload, setEvents } = opts.current;
        setEvents((events) => events.filter((e) => e.id !== event.id));
        void (async () => {
          let reply: Response;
          try {
            reply = await fetch(eventPath(event.id), { method: "DELETE" });
          } catch {
            showToast(t("err.deleteNetwork"));
            void reload();
            return;
          }
          // Already gone elsewhere counts as done.
          if (!reply.ok && reply.status !== 404) {
            const error = await errorOf(reply);
            showToast(
              error === "read_only_calendar"
                ? t("err.deleteReadOnly")
                : t("err.delete", error ?? reply.status),
            );
          }
          void reload();
          if (!reply.ok) return;
          track("event_deleted");
          const { history } = opts.current;
          if (!history) return;
          history.record(deleteCommand(t("undo.delete", event.title), history.eventWrites, event));
          showToast({ text: t("toast.deleted", event.title), undo: history.undo });
        })();
      },
      duplicateHere: canCopy
        ? (event) => {
            const { t, showToast, reload } = opts.current;
            void (async () => {
              let id: string | undefined;
              try {
                const reply = await fetch(
                  "/api/events",
                  jsonInit("POST", duplicatePayload(event, opts.current.displayZone)),
                );
                if (!reply.ok) {
                  showToast(t("err.duplicate", (await errorOf(reply)) ?? reply.status));
                  return;
                }
                id = ((await reply.json()) as { id?: string }).id;
              } catch {
                showToast(t("err.duplicateNetwork"));
                return;
              }
              await reload();
              track("event_created");
              if (!id) return;
              const { history } = opts.current;
              if (!history) return;
              const copy = history.eventWrites.current(id);
              history.record(
                createCommand(t("undo.duplicate", event.title), history.eventWrites, id, copy),
              );
              showToast({ text: t("toast.duplicated", event.title), undo: history.undo });
            })();
          }
        : undefined,
    };
  }, [canCopy]);
}
