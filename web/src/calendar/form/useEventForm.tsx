import { useCallback, useMemo, useRef, useState, type ReactNode } from "react";
import { track } from "../../foundation/analytics";
import type { WritableCalendar } from "../../foundation/shell/derive";
import type { ShowToast } from "../../foundation/shell/toast";
import { jsonInit } from "../../foundation/transport";
import type { Translator } from "../../lang";
import { providerLabel, type CalendarEvent } from "../model";
import type { ClockFormat, IsoDate, Zone } from "../time";
import {
  allDayDraft,
  copyDraft,
  draftFromEvent,
  newEventDraft,
  timedDraft,
  type EventDraft,
} from "./draft";
import type { PlaceLookups } from "../../places";
import { EventForm } from "./EventForm";
import type { Contact } from "./GuestField";
import { ghostOf, type DraftGhost } from "./ghost";
import { createPayload, updatePayload } from "./payload";
import { changeCommand, createCommand } from "../../undo/eventCommands";
import type { UndoApi } from "../../undo/useUndo";

interface OpenForm {
  mode: "create" | "edit";
  initial: EventDraft;
  event?: CalendarEvent;
  hint?: string | null;
  /** A fresh form for every opening, even of the same draft. */
  key: number;
}

export interface EventFormOptions {
  displayZone: Zone;
  extraZones: readonly Zone[];
  deviceZone: Zone;
  clockFormat: ClockFormat;
  defaultEventMinutes: number;
  writable: readonly WritableCalendar[];
  defaultCalendarId: string | undefined;
  reload(): Promise<void> | void;
  showToast: ShowToast;
  t: Translator;
  /** Place search for the location field, while maps are available. */
  placeLookups?: PlaceLookups;
  /** After a create, the quick-add introduction is shown once while it is available. */
  quickAddIntro?: { available: boolean; seen: boolean; markSeen(): void };
  /** The window's history: a saved creation or edit becomes one undoable step. */
  history?: Pick<UndoApi, "record" | "eventWrites">;
}

export async function searchContacts(query: string): Promise<Contact[]> {
  const reply = await fetch(`/api/contacts?q=${encodeURIComponent(query)}`);
  if (!reply.ok) return [];
  const body = (await reply.json()) as { contacts?: unknown };
  if (!Array.isArray(body.contacts)) return [];
  return body.contacts
    .filter(
      (c): c is Contact =>
        typeof c === "object" && c !== null && typeof (c as Contact).email === "string",
    )
    .map((c) => ({
      email: c.email,
      name: typeof c.name === "string" && c.name ? c.name : c.email,
    }));
}

/** Reads the service's refusal text, if it sent one. */
/** The id of a newly created event, from the service's answer. */
async function createdIdOf(reply: Response): Promise<string | undefined> {
  try {
    const body = (await reply.json()) as { id?: unknown };
    return typeof body.id === "string" ? body.id : undefined;
  } catch {
    return undefined;
  }
}

async function refusalText(reply: Response): Promise<string | undefined> {
  try {
    const body = (await reply.json()) as { error?: unknown };
    return typeof body.error === "string" && body.error ? body.error : undefined;
  } catch {
    return undefined;
  }
}

/** The shell's state of the event form: how it opens, its ghost, and saving. */
export function useEventForm(o: EventFormOptions) {
  const [open, setOpen] = useState<OpenForm | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [createDraft, setCreateDraft] = useState<EventDraft | null>(null);
  const counter = useRef(0);
  const saving = useRef(false);
  const opts = useRef(o);
  opts.current = o;

  const show = useCallback((form: Omit<OpenForm, "key">) => {
    counter.current += 1;
    setError(null);
    setCreateDraft(form.mode === "create" ? form.initial : null);
    setOpen({ ...form, key: counter.current });
  }, []);

  const close = useCallback(() => {
    setOpen(null);
    setError(null);
    setCreateDraft(null);
  }, []);

  const calendarId = o.defaultCalendarId;
  const openTimed = useCallback(
    (date: IsoDate, start: number, end: number) => {
      if (!calendarId) return;
      show({
        mode: "create",
        initial: timedDraft(date, start, end, calendarId, opts.current.displayZone),
      });
    },
    [calendarId, show],
  );
  const openAllDay = useCallback(
    (first: IsoDate, last: IsoDate) => {
      if (!calendarId) return;
      show({
        mode: "create",
        initial: allDayDraft(first, last, calendarId, opts.current.displayZone),
      });
    },
    [calendarId, show],
  );
  /** The new-event command: the key "C" and the palette. */
  const openNew = useCallback(
    (today: IsoDate, minutesNow: number) => {
      if (!calendarId) return;
      const { displayZone, defaultEventMinutes } = opts.current;
      show({
        mode: "create",
        initial: newEventDraft(today, minutesNow, defaultEventMinutes, calendarId, displayZone),
      });
    },
    [calendarId, show],
  );
  const openEdit = useCallback(
    (event: CalendarEvent) =>
      show({ mode: "edit", event, initial: draftFromEvent(event, opts.current.displayZone) }),
    [show],
  );
  const openCopy = useCallback(
    (event: CalendarEvent) => {
      track("event_duplicate_opened");
      show({
        mode: "create",
        initial: copyDraft(event, opts.current.displayZone, opts.current.writable),
      });
    },
    [show],
  );
  /** A draft made elsewhere (quick add), with its hint line. */
  const openDraft = useCallback(
    (draft: EventDraft, hint?: string | null) => show({ mode: "create", initial: draft, hint }),
    [show],
  );

  const submit = useCallback(
    async (form: OpenForm, draft: EventDraft) => {
      if (saving.current) return;
      const { t, reload, showToast, quickAddIntro } = opts.current;
      const create = form.mode === "create";
      const payload = create ? createPayload(draft) : updatePayload(form.initial, draft);
      if (!payload) {
        close();
        return;
      }
      const path = create
        ? "/api/events"
        : `/api/events/${encodeURIComponent(form.event?.id ?? "")}`;
      saving.current = true;
      let reply: Response;
      try {
        reply = await fetch(path, jsonInit(create ? "POST" : "PATCH", payload));
      } catch {
        setError(t("err.formNetwork"));
        return;
      } finally {
        saving.current = false;
      }
      if (!reply.ok) {
        setError((await refusalText(reply)) ?? t("err.formRequest", reply.status));
        return;
      }
      close();
      const reloaded = Promise.resolve(reload());
      track(create ? "event_created" : "event_edited");
      const { history } = opts.current;
      if (history) {
        const createdId = create ? await createdIdOf(reply) : undefined;
        void reloaded.then(() => {
          if (createdId) {
            const made = history.eventWrites.current(createdId);
            history.record(
              createCommand(t("undo.create", draft.title), history.eventWrites, createdId, made),
            );
          } else if (form.event) {
            const inverse = updatePayload(draft, form.initial);
            const after = history.eventWrites.current(form.event.id);
            if (!inverse || !after) return;
            history.record(
              changeCommand(
                t("undo.edit", form.event.title),
                history.eventWrites,
                { event: form.event, payload: inverse },
                { event: after, payload },
              ),
            );
          }
        });
      }
      if (create && quickAddIntro?.available && !quickAddIntro.seen) {
        quickAddIntro.markSeen();
        showToast(t("capture.tip"));
      }
    },
    [close],
  );

  const ghost: DraftGhost = useMemo(() => ghostOf(createDraft), [createDraft]);
  const ghostColor = o.writable.find((c) => c.id === createDraft?.calendarId)?.color;

  let element: ReactNode = null;
  if (open) {
    const knownNames = new Map(
      (open.event?.attendees ?? [])
        .filter((a) => a.email && a.name)
        .map((a) => [(a.email as string).toLowerCase(), a.name]),
    );
    element = (
      <EventForm
        key={open.key}
        mode={open.mode}
        initial={open.initial}
        calendars={o.writable}
        clockFormat={o.clockFormat}
        displayZone={o.displayZone}
        extraZones={o.extraZones}
        deviceZone={o.deviceZone}
        meetAttached={
          open.mode === "edit" &&
          Boolean(open.event?.meetingUrl) &&
          providerLabel(open.event?.meetingUrl ?? "") === "Meet"
        }
        knownNames={knownNames}
        hint={open.hint}
        error={error}
        searchContacts={searchContacts}
        placeLookups={o.placeLookups}
        onDraftChange={open.mode === "create" ? setCreateDraft : undefined}
        onSubmit={(draft) => void submit(open, draft)}
        onClose={close}
      />
    );
  }

  return {
    isOpen: open !== null,
    openTimed,
    openAllDay,
    openNew,
    openEdit,
    openCopy,
    openDraft,
    close,
    ghost,
    ghostColor,
    element,
  };
}
