import { passedThreshold } from "../grid/layout";

/**
 * The life cycle of dragging an event, shared by the week grid, the all-day row
 * and the month view. It is pure: each view turns pointer positions into a
 * proposal of its own kind `P` (a slot of minutes, a day offset, a date) and
 * feeds events in; the machine answers with the next state and, at the end of
 * a gesture, the one write to make. Nothing here touches the page or the
 * service, so every path is checked by tables.
 */

/** Which part of the event is held: the whole card, or its start or end edge. */
export type GestureEdge = "card" | "start" | "end";

/** How much of a repeating series a change applies to. */
export type SeriesScope = "this" | "following" | "all";

export interface Point {
  x: number;
  y: number;
}

/** The event a gesture acts on, with what decides the questions asked on release. */
export interface GestureTarget<E, P> {
  event: E;
  /** Where the event is now, in the view's own terms. */
  origin: P;
  /** Not the user's to change: a drag only reports that. */
  readOnly: boolean;
  /** Other people are invited: a move asks first. */
  guests: boolean;
  /** An occurrence of a repeating series: a move asks how much of it to change. */
  series: boolean;
}

interface Held<E, P> {
  target: GestureTarget<E, P>;
  edge: GestureEdge;
  /** Where the pointer went down. */
  from: Point;
  /** Alt held at the press: the drop makes a copy and leaves the event where it is. */
  copy: boolean;
}

export interface Dropped<E, P> extends Held<E, P> {
  to: P;
  /** Where the pointer was let go; the questions are shown there. */
  at: Point;
  scope?: SeriesScope;
}

export type GestureState<E, P> =
  | { kind: "idle" }
  /** Pressed, not yet moved past the drag threshold (a click stays a click). */
  | ({ kind: "pressed" } & Held<E, P>)
  | ({ kind: "dragging"; to: P } & Held<E, P>)
  /** Let go over a repeating event: "This event", "This and following", "All events". */
  | ({ kind: "choosingScope" } & Dropped<E, P>)
  /** Let go over an event with guests: the move waits for the user's yes. */
  | ({ kind: "confirming" } & Dropped<E, P>);

export type GestureEvent<E, P> =
  | { type: "press"; target: GestureTarget<E, P>; edge: GestureEdge; at: Point; copy?: boolean }
  /** The pointer moved; `to` is the proposal under it. */
  | { type: "pointer"; at: Point; to: P }
  | { type: "release"; at: Point }
  /**
   * A move made from the keyboard: press, drag and release at once. It asks
   * the same questions a drop there would; `at` is where they are shown.
   */
  | { type: "keyed"; target: GestureTarget<E, P>; edge: GestureEdge; at: Point; to: P }
  | { type: "scope"; scope: SeriesScope }
  | { type: "confirm" }
  /** Escape, a press outside the question, or the view going away. */
  | { type: "cancel" };

export type GestureWrite<E, P> =
  | { kind: "move"; event: E; edge: GestureEdge; from: P; to: P; scope?: SeriesScope }
  | { kind: "copy"; event: E; from: P; to: P }
  | { kind: "readOnly"; event: E };

export interface GestureStep<E, P> {
  state: GestureState<E, P>;
  write?: GestureWrite<E, P>;
  /** The pointer-up of a real drag also fires a click, which must not open the popover. */
  swallowClick?: boolean;
}

export const IDLE: GestureState<never, never> = { kind: "idle" };

const idle = <E, P>(): GestureState<E, P> => IDLE as GestureState<E, P>;

const heldOf = <E, P>(s: Held<E, P>): Held<E, P> => ({
  target: s.target,
  edge: s.edge,
  from: s.from,
  copy: s.copy,
});

const droppedOf = <E, P>(s: Dropped<E, P>): Dropped<E, P> => ({
  ...heldOf(s),
  to: s.to,
  at: s.at,
  ...(s.scope ? { scope: s.scope } : {}),
});

/** The write a settled drop makes, or the next question to ask before it. */
function settle<E, P>(d: Dropped<E, P>, askedGuests: boolean): GestureStep<E, P> {
  const { target } = d;
  if (d.copy) {
    return {
      state: idle(),
      write: { kind: "copy", event: target.event, from: target.origin, to: d.to },
    };
  }
  if (target.series && !d.scope) return { state: { kind: "choosingScope", ...d } };
  if (target.guests && !askedGuests) return { state: { kind: "confirming", ...d } };
  return {
    state: idle(),
    write: {
      kind: "move",
      event: target.event,
      edge: d.edge,
      from: target.origin,
      to: d.to,
      ...(d.scope ? { scope: d.scope } : {}),
    },
  };
}

/**
 * One transition. `same` tells whether two proposals are the same place (a drop
 * where the drag began changes nothing).
 */
export function gestureStep<E, P>(
  state: GestureState<E, P>,
  event: GestureEvent<E, P>,
  same: (a: P, b: P) => boolean,
): GestureStep<E, P> {
  if (event.type === "cancel") return { state: idle() };
  switch (state.kind) {
    case "idle":
      if (event.type === "keyed") {
        if (event.target.readOnly) {
          return { state: idle(), write: { kind: "readOnly", event: event.target.event } };
        }
        if (same(event.to, event.target.origin)) return { state: idle() };
        const held = { target: event.target, edge: event.edge, from: event.at, copy: false };
        return settle({ ...held, to: event.to, at: event.at }, false);
      }
      if (event.type !== "press") return { state };
      return {
        state: {
          kind: "pressed",
          target: event.target,
          edge: event.edge,
          from: event.at,
          copy: event.copy === true,
        },
      };
    case "pressed": {
      if (event.type === "release") return { state: idle() };
      if (event.type !== "pointer") return { state };
      if (!passedThreshold(event.at.x - state.from.x, event.at.y - state.from.y)) return { state };
      const held = heldOf(state);
      if (held.target.readOnly) {
        return {
          state: idle(),
          write: { kind: "readOnly", event: held.target.event },
          swallowClick: true,
        };
      }
      // A copy always takes the whole event; its edges stay with the original.
      return {
        state: { kind: "dragging", ...held, edge: held.copy ? "card" : held.edge, to: event.to },
      };
    }
    case "dragging": {
      if (event.type === "pointer") {
        return same(state.to, event.to) ? { state } : { state: { ...state, to: event.to } };
      }
      if (event.type !== "release") return { state };
      if (same(state.to, state.target.origin)) return { state: idle(), swallowClick: true };
      const dropped = { ...heldOf(state), to: state.to, at: event.at };
      return { ...settle(dropped, false), swallowClick: true };
    }
    case "choosingScope": {
      if (event.type !== "scope") return { state };
      return settle({ ...droppedOf(state), scope: event.scope }, false);
    }
    case "confirming": {
      if (event.type !== "confirm") return { state };
      return settle(droppedOf(state), true);
    }
  }
}

/** The proposal to draw while a gesture holds one, else none. */
export function shownProposal<E, P>(state: GestureState<E, P>): P | null {
  return state.kind === "idle" || state.kind === "pressed" ? null : state.to;
}

/** The event the gesture is carrying, if any. */
export function carried<E, P>(state: GestureState<E, P>): E | null {
  return state.kind === "idle" ? null : state.target.event;
}
