/**
 * The undo history of one window: a stack of commands, each able to put its
 * change back and to make it again. The stack itself is plain data changed by
 * pure functions, so the shell can hold it as state; running a command is the
 * command's own business.
 */

export type StepOutcome =
  /** The change was reverted or made again. */
  | "done"
  /** The service refused or could not be reached; the step is dropped. */
  | "failed";

export interface UndoCommand {
  /** The change in words, for "Undo …" and "Redo …": "Move “Standup”". */
  readonly label: string;
  /** Puts the change back. */
  revert(): Promise<StepOutcome>;
  /** Makes the change again after it was reverted. */
  apply(): Promise<StepOutcome>;
  /**
   * True when the target no longer looks as this command left it (changed
   * elsewhere since, seen through live sync). `side` is the way about to run:
   * before an undo the target should look as after the change, before a redo
   * as before it.
   */
  changedSince?(side: "undo" | "redo"): boolean;
}

export interface UndoHistory {
  /** Done changes, the latest last. */
  readonly past: readonly UndoCommand[];
  /** Undone changes, the next to redo last. */
  readonly future: readonly UndoCommand[];
}

/** At least this many steps are kept; the oldest fall off beyond it. */
export const UNDO_DEPTH = 100;

export const EMPTY_HISTORY: UndoHistory = { past: [], future: [] };

/** A new change: it goes on top, and what was undone can no longer be redone. */
export function recorded(h: UndoHistory, c: UndoCommand, depth = UNDO_DEPTH): UndoHistory {
  const past = [...h.past, c];
  return { past: past.length > depth ? past.slice(past.length - depth) : past, future: [] };
}

export type Direction = "undo" | "redo";

/** The command the next undo or redo runs, if any. */
export function nextStep(h: UndoHistory, d: Direction): UndoCommand | undefined {
  const from = d === "undo" ? h.past : h.future;
  return from[from.length - 1];
}

/** The history after the top command of `d` ran: it moves to the other stack. */
export function stepped(h: UndoHistory, d: Direction): UndoHistory {
  const c = nextStep(h, d);
  if (!c) return h;
  return d === "undo"
    ? { past: h.past.slice(0, -1), future: [...h.future, c] }
    : { past: [...h.past, c], future: h.future.slice(0, -1) };
}

/** The history without the top command of `d` (it was skipped or failed). */
export function dropped(h: UndoHistory, d: Direction): UndoHistory {
  return d === "undo"
    ? { past: h.past.slice(0, -1), future: h.future }
    : { past: h.past, future: h.future.slice(0, -1) };
}

export type RunResult =
  | { kind: "empty" }
  | { kind: "ran"; command: UndoCommand }
  | { kind: "skipped"; command: UndoCommand }
  | { kind: "failed"; command: UndoCommand };

/**
 * Runs the next undo or redo against a history read and written through
 * `get`/`set` (the shell's state). A command whose target changed elsewhere is
 * skipped and dropped, never applied over the newer change.
 */
export async function runStep(
  get: () => UndoHistory,
  set: (h: UndoHistory) => void,
  d: Direction,
): Promise<RunResult> {
  const h = get();
  const command = nextStep(h, d);
  if (!command) return { kind: "empty" };
  if (command.changedSince?.(d)) {
    set(dropped(h, d));
    return { kind: "skipped", command };
  }
  // Moved before running, so a second press while this one is on its way runs
  // the step below it rather than this one twice.
  set(stepped(h, d));
  const outcome = await (d === "undo" ? command.revert() : command.apply());
  if (outcome === "done") return { kind: "ran", command };
  const now = get();
  const other = d === "undo" ? now.future : now.past;
  if (other[other.length - 1] === command) set(dropped(now, d === "undo" ? "redo" : "undo"));
  return { kind: "failed", command };
}
