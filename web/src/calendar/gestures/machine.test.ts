import { describe, expect, it } from "vitest";
import {
  gestureStep,
  IDLE,
  shownProposal,
  type GestureEvent,
  type GestureState,
  type GestureStep,
  type GestureTarget,
} from "./machine";

// Proposals here are "day@start-end" texts: equal text, same place.
type P = string;
const same = (a: P, b: P) => a === b;

function target(over: Partial<GestureTarget<string, P>> = {}): GestureTarget<string, P> {
  return {
    event: "ev",
    origin: "0@600-660",
    readOnly: false,
    guests: false,
    series: false,
    ...over,
  };
}

const press = (t = target(), copy = false): GestureEvent<string, P> => ({
  type: "press",
  target: t,
  edge: "card",
  at: { x: 100, y: 100 },
  copy,
});
// Two pixels stay a click; forty are a drag.
const nudge: GestureEvent<string, P> = { type: "pointer", at: { x: 101, y: 101 }, to: "0@600-660" };
const dragTo = (to: P): GestureEvent<string, P> => ({
  type: "pointer",
  at: { x: 140, y: 180 },
  to,
});
const release: GestureEvent<string, P> = { type: "release", at: { x: 140, y: 180 } };
const keyed = (to: P, t = target()): GestureEvent<string, P> => ({
  type: "keyed",
  target: t,
  edge: "card",
  at: { x: 100, y: 120 },
  to,
});

function run(events: GestureEvent<string, P>[]): {
  last: GestureStep<string, P>;
  writes: unknown[];
} {
  let state: GestureState<string, P> = IDLE;
  let last: GestureStep<string, P> = { state };
  const writes: unknown[] = [];
  for (const e of events) {
    last = gestureStep(state, e, same);
    state = last.state;
    if (last.write) writes.push(last.write);
  }
  return { last, writes };
}

describe("gesture machine", () => {
  const move = (to: P, scope?: string) => ({
    kind: "move",
    event: "ev",
    edge: "card",
    from: "0@600-660",
    to,
    ...(scope ? { scope } : {}),
  });

  it.each<[string, GestureEvent<string, P>[], string, unknown[]]>([
    ["a click is no gesture", [press(), nudge, release], "idle", []],
    [
      "a drag moves",
      [press(), dragTo("1@600-660"), dragTo("2@660-720"), release],
      "idle",
      [move("2@660-720")],
    ],
    [
      "a drag back to where it began writes nothing",
      [press(), dragTo("1@600-660"), dragTo("0@600-660"), release],
      "idle",
      [],
    ],
    [
      "a read-only event only reports, once",
      [press(target({ readOnly: true })), dragTo("1@600-660"), dragTo("2@600-660"), release],
      "idle",
      [{ kind: "readOnly", event: "ev" }],
    ],
    [
      "a read-only click stays a click",
      [press(target({ readOnly: true })), nudge, release],
      "idle",
      [],
    ],
    [
      "guests are asked first",
      [press(target({ guests: true })), dragTo("1@600-660"), release],
      "confirming",
      [],
    ],
    [
      "guests said yes",
      [press(target({ guests: true })), dragTo("1@600-660"), release, { type: "confirm" }],
      "idle",
      [move("1@600-660")],
    ],
    [
      "guests: cancel drops the move",
      [press(target({ guests: true })), dragTo("1@600-660"), release, { type: "cancel" }],
      "idle",
      [],
    ],
    [
      "a series asks for the scope",
      [press(target({ series: true })), dragTo("1@600-660"), release],
      "choosingScope",
      [],
    ],
    [
      "a series: this and following",
      [
        press(target({ series: true })),
        dragTo("1@600-660"),
        release,
        { type: "scope", scope: "following" },
      ],
      "idle",
      [move("1@600-660", "following")],
    ],
    [
      "a series: Escape cancels the whole gesture",
      [
        press(target({ series: true })),
        dragTo("1@600-660"),
        release,
        { type: "cancel" },
        { type: "confirm" },
      ],
      "idle",
      [],
    ],
    [
      "a series with guests: scope, then the yes",
      [
        press(target({ series: true, guests: true })),
        dragTo("1@600-660"),
        release,
        { type: "scope", scope: "all" },
      ],
      "confirming",
      [],
    ],
    [
      "a series with guests: both answered",
      [
        press(target({ series: true, guests: true })),
        dragTo("1@600-660"),
        release,
        { type: "scope", scope: "all" },
        { type: "confirm" },
      ],
      "idle",
      [move("1@600-660", "all")],
    ],
    [
      "a confirm while choosing the scope is ignored",
      [
        press(target({ series: true, guests: true })),
        dragTo("1@600-660"),
        release,
        { type: "confirm" },
      ],
      "choosingScope",
      [],
    ],
    [
      "Alt-drag copies without asking",
      [press(target({ series: true, guests: true }), true), dragTo("3@600-660"), release],
      "idle",
      [{ kind: "copy", event: "ev", from: "0@600-660", to: "3@600-660" }],
    ],
    [
      "Escape mid-drag writes nothing",
      [press(), dragTo("1@600-660"), { type: "cancel" }, release],
      "idle",
      [],
    ],
    ["a keyboard move writes at once", [keyed("0@615-675")], "idle", [move("0@615-675")]],
    ["a keyboard move to where it is writes nothing", [keyed("0@600-660")], "idle", []],
    [
      "a keyboard move of a series asks the scope like a drop",
      [keyed("1@600-660", target({ series: true }))],
      "choosingScope",
      [],
    ],
    [
      "a keyboard move of a series with guests: scope, then the yes",
      [
        keyed("1@600-660", target({ series: true, guests: true })),
        { type: "scope", scope: "this" },
        { type: "confirm" },
      ],
      "idle",
      [move("1@600-660", "this")],
    ],
    [
      "a keyboard move of a read-only event only reports",
      [keyed("1@600-660", target({ readOnly: true }))],
      "idle",
      [{ kind: "readOnly", event: "ev" }],
    ],
    [
      "a second press while dragging is ignored",
      [press(), dragTo("1@600-660"), press(target({ event: "other" } as never)), release],
      "idle",
      [move("1@600-660")],
    ],
  ])("%s", (_name, events, final, writes) => {
    const { last, writes: got } = run(events);
    expect(last.state.kind).toBe(final);
    expect(got).toEqual(writes);
  });

  it("swallows the click that ends a real drag, not a plain click", () => {
    expect(run([press(), dragTo("1@600-660"), release]).last.swallowClick).toBe(true);
    expect(run([press(), dragTo("0@600-660"), release]).last.swallowClick).toBe(true);
    expect(run([press(), nudge, release]).last.swallowClick).toBeUndefined();
  });

  it("keeps the same state object for a pointer step that proposes the same place", () => {
    const dragging = run([press(), dragTo("1@600-660")]).last.state;
    expect(gestureStep(dragging, dragTo("1@600-660"), same).state).toBe(dragging);
    expect(shownProposal(dragging)).toBe("1@600-660");
  });

  it("drags a copy by the whole card even when pressed on an edge", () => {
    const pressEnd: GestureEvent<string, P> = {
      type: "press",
      target: target(),
      edge: "end",
      at: { x: 0, y: 0 },
      copy: true,
    };
    const { last } = run([pressEnd, dragTo("0@600-720")]);
    expect(last.state.kind === "dragging" && last.state.edge).toBe("card");
  });
});
