import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { CalendarEvent, EventWrite } from "../calendar/model";
import { isComposing } from "../foundation/shell/ime";
import type { ShowToast } from "../foundation/shell/toast";
import { jsonInit } from "../foundation/transport";
import type { Translator } from "../lang";
import type { EventWrites } from "./eventCommands";
import {
  EMPTY_HISTORY,
  nextStep,
  recorded,
  runStep,
  type Direction,
  type StepOutcome,
  type UndoCommand,
  type UndoHistory,
} from "./history";

export interface UndoOptions {
  signedIn: boolean;
  /** The events the window holds, to tell whether a step's target changed since. */
  events: readonly CalendarEvent[];
  reload(): Promise<void> | void;
  showToast: ShowToast;
  t: Translator;
}

export interface UndoApi {
  record(command: UndoCommand): void;
  undo(): void;
  redo(): void;
  /** The labels of the next undo and redo, for the palette. */
  undoLabel: string | null;
  redoLabel: string | null;
  /** The requests the event commands run through. */
  eventWrites: EventWrites;
}

const eventPath = (id: string) => `/api/events/${encodeURIComponent(id)}`;

async function outcomeOf(request: Promise<Response>, goneIsDone = false): Promise<StepOutcome> {
  try {
    const reply = await request;
    return reply.ok || (goneIsDone && reply.status === 404) ? "done" : "failed";
  } catch {
    return "failed";
  }
}

function inTextField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName);
}

/**
 * The window's undo history: the stack held as shell state (emptied on
 * sign-out), Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y, and one toast per step run.
 */
export function useUndo(o: UndoOptions): UndoApi {
  const [history, setHistory] = useState<UndoHistory>(EMPTY_HISTORY);
  const ref = useRef(history);
  const opts = useRef(o);
  opts.current = o;
  const get = useCallback(() => ref.current, []);
  const set = useCallback((h: UndoHistory) => {
    ref.current = h;
    setHistory(h);
  }, []);

  useEffect(() => {
    if (!o.signedIn) set(EMPTY_HISTORY);
  }, [o.signedIn, set]);

  const record = useCallback((c: UndoCommand) => set(recorded(get(), c)), [get, set]);

  // Steps run one after another, in the order the keys were pressed.
  const queue = useRef<Promise<void>>(Promise.resolve());
  const run = useCallback(
    (d: Direction) => {
      queue.current = queue.current.then(async () => {
        const result = await runStep(get, set, d);
        const { t, showToast, reload } = opts.current;
        if (result.kind === "empty") return;
        const label = result.command.label;
        if (result.kind === "skipped") showToast(t("undo.skipped", label));
        else if (result.kind === "failed")
          showToast(t(d === "undo" ? "undo.undoFailed" : "undo.redoFailed", label));
        else showToast(t(d === "undo" ? "undo.undone" : "undo.redone", label));
        // The next step judges its target by the list: let it catch up first.
        await reload();
      });
    },
    [get, set],
  );
  const undo = useCallback(() => run("undo"), [run]);
  const redo = useCallback(() => run("redo"), [run]);

  useEffect(() => {
    if (!o.signedIn) return;
    const onKey = (e: KeyboardEvent) => {
      if (isComposing(e) || e.altKey || !(e.ctrlKey || e.metaKey)) return;
      // A text field keeps its own undo.
      if (inTextField(e.target)) return;
      const key = e.key.toLowerCase();
      const d: Direction | null =
        key === "z" ? (e.shiftKey ? "redo" : "undo") : key === "y" && !e.shiftKey ? "redo" : null;
      if (!d) return;
      e.preventDefault();
      run(d);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [o.signedIn, run]);

  const eventWrites = useMemo<EventWrites>(
    () => ({
      current: (id) => opts.current.events.find((e) => e.id === id),
      patch: (id, payload: EventWrite, scope) =>
        outcomeOf(
          fetch(`${eventPath(id)}${scope ? `?scope=${scope}` : ""}`, jsonInit("PATCH", payload)),
        ),
      remove: (id) => outcomeOf(fetch(eventPath(id), { method: "DELETE" }), true),
      restore: (id) => outcomeOf(fetch(`${eventPath(id)}/restore`, { method: "POST" })),
    }),
    [],
  );

  return {
    record,
    undo,
    redo,
    undoLabel: nextStep(history, "undo")?.label ?? null,
    redoLabel: nextStep(history, "redo")?.label ?? null,
    eventWrites,
  };
}
