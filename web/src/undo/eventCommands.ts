import type { CalendarEvent, EventWrite } from "../calendar/model";
import type { StepOutcome, UndoCommand } from "./history";

/** The event writes a command runs through: the shell's own requests. */
export interface EventWrites {
  /** The event as the window last loaded it; undefined when it is not loaded. */
  current(id: string): CalendarEvent | undefined;
  /** `scope` applies the change to more of a repeating series. */
  patch(id: string, payload: EventWrite, scope?: "this" | "all"): Promise<StepOutcome>;
  remove(id: string): Promise<StepOutcome>;
  /** Brings back a deleted event (same id, same guests, no second invitation). */
  restore(id: string): Promise<StepOutcome>;
}

/** What a change of an event shows of it: a change elsewhere alters one of these. */
function looks(
  e: Pick<CalendarEvent, "startWall" | "endWall" | "allDay" | "title"> & Partial<CalendarEvent>,
) {
  return JSON.stringify([
    e.startWall.slice(0, 16),
    e.endWall.slice(0, 16),
    e.allDay,
    e.title,
    e.location ?? null,
    e.description ?? null,
    e.calendarId ?? null,
  ]);
}

/**
 * A move, resize or edit: `before` and `after` are the event's two states and
 * the payloads that write each.
 */
export function changeCommand(
  label: string,
  io: EventWrites,
  before: { event: CalendarEvent; payload: EventWrite },
  after: { event: CalendarEvent; payload: EventWrite },
  scope?: "this" | "all",
): UndoCommand {
  const id = before.event.id;
  return {
    label,
    revert: () => io.patch(id, before.payload, scope),
    apply: () => io.patch(id, after.payload, scope),
    changedSince() {
      const now = io.current(id);
      if (!now) return false;
      // The window's list may not yet show this command's own last run, so
      // either of its two states is still its own; anything else came from elsewhere.
      const seen = looks(now);
      return seen !== looks(after.event) && seen !== looks(before.event);
    },
  };
}

/** A delete, undone by restoring the same event. */
export function deleteCommand(label: string, io: EventWrites, event: CalendarEvent): UndoCommand {
  return {
    label,
    revert: () => io.restore(event.id),
    apply: () => io.remove(event.id),
    changedSince() {
      // Shown as it was deleted: the list may simply lag behind the delete.
      const now = io.current(event.id);
      return now !== undefined && looks(now) !== looks(event);
    },
  };
}

/**
 * A new event (created, duplicated, copied), undone by deleting it and redone
 * by restoring it. `event` is the stored event once loaded; without it only
 * the service judges.
 */
export function createCommand(
  label: string,
  io: EventWrites,
  id: string,
  event?: CalendarEvent,
): UndoCommand {
  return {
    label,
    revert: () => io.remove(id),
    apply: () => io.restore(id),
    changedSince() {
      const now = io.current(id);
      return now !== undefined && event !== undefined && looks(now) !== looks(event);
    },
  };
}
