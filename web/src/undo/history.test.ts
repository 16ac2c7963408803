import { describe, expect, it } from "vitest";
import { makeEvent } from "../calendar/model/testEvents";
import { changeCommand, createCommand, deleteCommand, type EventWrites } from "./eventCommands";
import {
  EMPTY_HISTORY,
  nextStep,
  recorded,
  runStep,
  UNDO_DEPTH,
  type Direction,
  type StepOutcome,
  type UndoCommand,
  type UndoHistory,
} from "./history";

/** A command that logs what ran; `changed` and `fails` say how the world answers. */
function command(
  label: string,
  log: string[],
  world: { changed?: Set<string>; fails?: Set<string> } = {},
): UndoCommand {
  const outcome = (what: string): Promise<StepOutcome> => {
    log.push(`${what} ${label}`);
    return Promise.resolve(world.fails?.has(label) ? "failed" : "done");
  };
  return {
    label,
    revert: () => outcome("revert"),
    apply: () => outcome("apply"),
    changedSince: () => world.changed?.has(label) ?? false,
  };
}

/** Runs key presses in order against one history, as the window would. */
async function press(h: UndoHistory, keys: Direction[]) {
  let state = h;
  const results: string[] = [];
  for (const d of keys) {
    const r = await runStep(
      () => state,
      (next) => (state = next),
      d,
    );
    results.push(r.kind === "empty" ? "empty" : `${r.kind} ${r.command.label}`);
  }
  return { state, results };
}

const labels = (cs: readonly UndoCommand[]) => cs.map((c) => c.label);

describe("undo history", () => {
  it.each<[string, Direction[], string[], string[], string[]]>([
    // name, keys, what ran, past after, future after
    ["undo takes the latest first", ["undo", "undo"], ["revert b", "revert a"], [], ["b", "a"]],
    [
      "redo puts back the last undone",
      ["undo", "undo", "redo"],
      ["revert b", "revert a", "apply a"],
      ["a"],
      ["b"],
    ],
    ["nothing to redo before an undo", ["redo"], [], ["a", "b"], []],
    [
      "past the bottom nothing runs",
      ["undo", "undo", "undo"],
      ["revert b", "revert a"],
      [],
      ["b", "a"],
    ],
  ])("%s", async (_name, keys, ran, past, future) => {
    const log: string[] = [];
    const h = recorded(recorded(EMPTY_HISTORY, command("a", log)), command("b", log));
    const { state } = await press(h, keys);
    expect(log).toEqual(ran);
    expect(labels(state.past)).toEqual(past);
    expect(labels(state.future)).toEqual(future);
  });

  it("forgets the undone steps when a new change is made", async () => {
    const log: string[] = [];
    const h = recorded(EMPTY_HISTORY, command("a", log));
    const { state } = await press(h, ["undo"]);
    expect(nextStep(state, "redo")?.label).toBe("a");
    const after = recorded(state, command("c", log));
    expect(labels(after.future)).toEqual([]);
    expect(labels(after.past)).toEqual(["c"]);
  });

  it("keeps at least fifty steps and drops the oldest beyond its depth", () => {
    expect(UNDO_DEPTH).toBeGreaterThanOrEqual(50);
    let h = EMPTY_HISTORY;
    for (let i = 0; i < UNDO_DEPTH + 5; i++) h = recorded(h, command(String(i), []));
    expect(h.past).toHaveLength(UNDO_DEPTH);
    expect(h.past[0].label).toBe("5");
  });

  it("skips a step whose target changed elsewhere, without running it, and goes on below it", async () => {
    const log: string[] = [];
    const world = { changed: new Set(["b"]) };
    const h = recorded(recorded(EMPTY_HISTORY, command("a", log, world)), command("b", log, world));
    const { state, results } = await press(h, ["undo", "undo", "redo"]);
    expect(results).toEqual(["skipped b", "ran a", "ran a"]);
    expect(log).toEqual(["revert a", "apply a"]);
    // The skipped step is gone for good: it cannot be redone over the newer change.
    expect(labels(state.past)).toEqual(["a"]);
    expect(labels(state.future)).toEqual([]);
  });

  it("drops a step the service refused", async () => {
    const log: string[] = [];
    const h = recorded(EMPTY_HISTORY, command("a", log, { fails: new Set(["a"]) }));
    const { state, results } = await press(h, ["undo", "redo"]);
    expect(results).toEqual(["failed a", "empty"]);
    expect(state).toEqual(EMPTY_HISTORY);
  });
});

describe("event commands", () => {
  function world(events: ReturnType<typeof makeEvent>[]) {
    const calls: string[] = [];
    const list = new Map(events.map((e) => [e.id, e]));
    const io: EventWrites = {
      current: (id) => list.get(id),
      patch: (id, payload) => {
        calls.push(`PATCH ${id} ${payload.start ?? ""}`);
        return Promise.resolve("done");
      },
      remove: (id) => {
        calls.push(`DELETE ${id}`);
        return Promise.resolve("done");
      },
      restore: (id) => {
        calls.push(`RESTORE ${id}`);
        return Promise.resolve("done");
      },
    };
    return { io, calls, list };
  }

  const before = makeEvent({
    id: "e1",
    startWall: "2027-01-04T10:00:00",
    endWall: "2027-01-04T11:00:00",
  });
  const after = { ...before, startWall: "2027-01-05T14:00:00", endWall: "2027-01-05T15:00:00" };
  const move = (io: EventWrites) =>
    changeCommand(
      "move",
      io,
      { event: before, payload: { start: before.startWall } },
      { event: after, payload: { start: after.startWall } },
    );

  it.each<[string, ReturnType<typeof makeEvent> | null, "undo" | "redo", boolean]>([
    ["as the move left it", after, "undo", false],
    // The service may send walls without seconds: still the same place.
    [
      "same place, written without seconds",
      { ...after, startWall: "2027-01-05T14:00", endWall: "2027-01-05T15:00" },
      "undo",
      false,
    ],
    ["moved again elsewhere", { ...after, startWall: "2027-01-05T16:00:00" }, "undo", true],
    ["renamed elsewhere", { ...after, title: "Renamed" }, "undo", true],
    ["not loaded: the service decides", null, "undo", false],
    ["back where it was, before a redo", before, "redo", false],
    // The list has not caught up with the undo yet: still one of the move's own states.
    ["still showing the moved state, before a redo", after, "redo", false],
    ["changed after the undo", { ...before, location: "Room 4" }, "redo", true],
  ])("a move judges its target %s", (_name, now, side, changed) => {
    const { io } = world(now ? [now] : []);
    expect(move(io).changedSince?.(side)).toBe(changed);
  });

  it("undoes a move with the old walls and redoes it with the new", async () => {
    const { io, calls } = world([after]);
    const c = move(io);
    await c.revert();
    await c.apply();
    expect(calls).toEqual([`PATCH e1 ${before.startWall}`, `PATCH e1 ${after.startWall}`]);
  });

  it("undoes a delete by restoring the same event, unless it came back changed", async () => {
    const gone = world([]);
    const del = deleteCommand("delete", gone.io, before);
    expect(del.changedSince?.("undo")).toBe(false);
    await del.revert();
    expect(gone.calls).toEqual(["RESTORE e1"]);
    // Still listed as deleted: the list lags behind the delete, which is ours.
    expect(deleteCommand("delete", world([before]).io, before).changedSince?.("undo")).toBe(false);
    // Back, and changed: someone else restored and edited it.
    const back = world([{ ...before, title: "Back again" }]);
    expect(deleteCommand("delete", back.io, before).changedSince?.("undo")).toBe(true);
  });

  it("undoes a creation by deleting it and redoes it by restoring it", async () => {
    const { io, calls, list } = world([before]);
    const c = createCommand("create", io, "e1", before);
    expect(c.changedSince?.("undo")).toBe(false);
    await c.revert();
    list.delete("e1");
    expect(c.changedSince?.("redo")).toBe(false);
    await c.apply();
    expect(calls).toEqual(["DELETE e1", "RESTORE e1"]);
    // Edited elsewhere since it was made: deleting it would lose that edit.
    const edited = world([{ ...before, title: "Edited" }]);
    expect(createCommand("create", edited.io, "e1", before).changedSince?.("undo")).toBe(true);
  });
});
