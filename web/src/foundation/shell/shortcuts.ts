import type { ViewKind } from "../../calendar/time";
import { commandKeyCaption, pagePlatform } from "../platform";
import type { MessageKey } from "./translate";

export const VIEW_KEYS: Readonly<Record<string, ViewKind>> = {
  d: "day",
  "3": "3days",
  w: "week",
  m: "month",
  y: "year",
};

export type ShortcutId =
  | "palette"
  | "capture"
  | "newEvent"
  | "views"
  | "threeDay"
  | "today"
  | "tasks"
  | "daylog"
  | "weeklyReview"
  | "step"
  | "zoom"
  | "sidebar"
  | "timezone"
  | "settings"
  | "help";

/**
 * Surfaces that some shortcuts open. A shortcut whose surface is not part of
 * the client is neither offered nor handled: its key would otherwise set state
 * that nothing draws (an invisible palette would swallow every later key).
 */
export type ShortcutFeature =
  "palette" | "eventEditor" | "dayLog" | "weeklyReview" | "zonePicker" | "hourZoom";

/** What the key handlers can ask the shell to do; an absent action turns its shortcut off. */
export interface ShortcutActions {
  togglePalette?(): void;
  newEvent?(): void;
  setView?(view: ViewKind): void;
  today?(): void;
  toggleTasks?(): void;
  openDayLog?(): void;
  openWeeklyReview?(): void;
  step?(direction: -1 | 1): void;
  toggleSidebar?(): void;
  timezone?(): void;
  openSettings?(): void;
  toggleHelp?(): void;
}

export interface KeyLike {
  key: string;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  target: EventTarget | null;
  preventDefault(): void;
}

interface Shortcut {
  id: ShortcutId;
  keys: readonly string[];
  labelKey: MessageKey;
  /** The surface this entry opens or acts on, when it needs one. */
  needs?: ShortcutFeature;
  /** Handles the key when it belongs to this entry; absent for display-only entries. */
  handle?: (e: KeyLike, a: ShortcutActions) => boolean;
}

const NON_TEXT_INPUTS = new Set([
  "button",
  "checkbox",
  "color",
  "file",
  "hidden",
  "image",
  "radio",
  "range",
  "reset",
  "submit",
]);

/** Whether the key was typed into a field that takes text. */
export function inTextField(target: EventTarget | null): boolean {
  const el = target as (HTMLElement & { type?: string }) | null;
  if (!el || typeof el.tagName !== "string") return false;
  const tag = el.tagName.toUpperCase();
  if (tag === "TEXTAREA" || tag === "SELECT") return true;
  if (tag === "INPUT") return !NON_TEXT_INPUTS.has((el.type ?? "text").toLowerCase());
  return el.isContentEditable === true;
}

// Command on macOS; Linux keyboards have no Command key, so Control stands in.
export const commandHeld = (e: KeyLike) => e.metaKey || e.ctrlKey;

// Surfaces whose own buttons and fields have the keyboard: a letter pressed on a
// button of the event form or the popover belongs to that surface, not to the view.
const MODAL_SURFACE = 'dialog, [role="dialog"], [role="alertdialog"], form';

/** Whether the key was pressed while focus is inside a dialog or a form. */
export function inModalSurface(target: EventTarget | null): boolean {
  const el = target as Element | null;
  return !!el && typeof el.closest === "function" && el.closest(MODAL_SURFACE) !== null;
}

export function isPlainKey(e: KeyLike): boolean {
  return (
    !inTextField(e.target) && !inModalSurface(e.target) && !e.metaKey && !e.ctrlKey && !e.altKey
  );
}

const lower = (e: KeyLike) => e.key.toLowerCase();

// Command+K whatever Caps Lock says; with Shift held it is the host's system-wide
// shortcut, which summons the window and must not toggle the palette as well.
const captureChord = (e: KeyLike) => commandHeld(e) && !e.shiftKey && lower(e) === "k";

// Runs an action when present; a missing action leaves the key unhandled.
function run(e: KeyLike, action: (() => void) | undefined, prevent = false): boolean {
  if (!action) return false;
  if (prevent) e.preventDefault();
  action();
  return true;
}

/** The caption of the command modifier: "⌘" on a Mac, "Ctrl" everywhere else. */
const MOD = commandKeyCaption(pagePlatform());

/** The shortcut table: its order is the order of the help list and of dispatch. */
export const SHORTCUTS: readonly Shortcut[] = [
  {
    id: "palette",
    keys: [MOD, "P"],
    labelKey: "shortcut.palette",
    needs: "palette",
    handle: (e, a) => commandHeld(e) && lower(e) === "p" && run(e, a.togglePalette, true),
  },
  {
    id: "capture",
    keys: [MOD, "K"],
    labelKey: "shortcut.capture",
    needs: "palette",
    handle: (e, a) =>
      (captureChord(e) || (e.key === "/" && isPlainKey(e))) && run(e, a.togglePalette, true),
  },
  {
    id: "newEvent",
    keys: ["C"],
    labelKey: "event.create",
    needs: "eventEditor",
    handle: (e, a) => isPlainKey(e) && lower(e) === "c" && run(e, a.newEvent, true),
  },
  {
    id: "views",
    keys: ["D", "W", "M", "Y"],
    labelKey: "shortcut.views",
    handle: (e, a) => {
      const view = Object.hasOwn(VIEW_KEYS, lower(e)) ? VIEW_KEYS[lower(e)] : undefined;
      return isPlainKey(e) && view !== undefined && run(e, a.setView && (() => a.setView?.(view)));
    },
  },
  { id: "threeDay", keys: ["3"], labelKey: "cmd.view.3days" },
  {
    id: "today",
    keys: ["T"],
    labelKey: "cmd.today",
    handle: (e, a) => isPlainKey(e) && lower(e) === "t" && run(e, a.today),
  },
  {
    id: "tasks",
    keys: ["L"],
    labelKey: "tasks.title",
    handle: (e, a) => isPlainKey(e) && lower(e) === "l" && run(e, a.toggleTasks),
  },
  {
    id: "daylog",
    keys: ["J"],
    labelKey: "cmd.dayLog",
    needs: "dayLog",
    handle: (e, a) =>
      isPlainKey(e) && !e.shiftKey && lower(e) === "j" && run(e, a.openDayLog, true),
  },
  {
    id: "weeklyReview",
    keys: ["⇧", "J"],
    labelKey: "cmd.weeklyReview",
    needs: "weeklyReview",
    handle: (e, a) => isPlainKey(e) && e.key === "J" && run(e, a.openWeeklyReview, true),
  },
  {
    id: "step",
    keys: ["←", "→"],
    labelKey: "shortcut.step",
    handle: (e, a) => {
      if (!isPlainKey(e) || (e.key !== "ArrowLeft" && e.key !== "ArrowRight")) return false;
      const dir = e.key === "ArrowLeft" ? -1 : 1;
      return run(e, a.step && (() => a.step?.(dir)), true);
    },
  },
  { id: "zoom", keys: [MOD, "scroll"], labelKey: "shortcut.zoom", needs: "hourZoom" },
  {
    id: "sidebar",
    keys: ["["],
    labelKey: "cmd.sidebar",
    handle: (e, a) => isPlainKey(e) && e.key === "[" && run(e, a.toggleSidebar),
  },
  {
    id: "timezone",
    keys: ["Z"],
    labelKey: "cmd.tzOverride",
    needs: "zonePicker",
    handle: (e, a) => isPlainKey(e) && lower(e) === "z" && run(e, a.timezone, true),
  },
  {
    id: "settings",
    keys: ["S"],
    labelKey: "settings.title",
    handle: (e, a) => isPlainKey(e) && lower(e) === "s" && run(e, a.openSettings),
  },
  {
    id: "help",
    keys: ["?"],
    labelKey: "settings.shortcuts.title",
    handle: (e, a) =>
      !inTextField(e.target) &&
      (e.key === "?" || (commandHeld(e) && e.key === "/")) &&
      run(e, a.toggleHelp, true),
  },
];

/** The entries of the table the client can serve, in table order. */
export function offeredShortcuts(features: ReadonlySet<ShortcutFeature>): readonly Shortcut[] {
  return SHORTCUTS.filter((s) => s.needs === undefined || features.has(s.needs));
}

export interface KeyboardState {
  /** The surfaces present; shortcuts needing any other are left alone. */
  features: ReadonlySet<ShortcutFeature>;
  paletteOpen: boolean;
  captureInProgress: boolean;
  /** Closes the palette (its own key handling covers everything else while open). */
  closePalette?(): void;
}

/** Whether keys belong to the palette: only a palette the client draws may take them. */
export function paletteTakesKeys(state: KeyboardState): boolean {
  return state.paletteOpen && state.features.has("palette");
}

/** The one key-down handler of the window. Returns whether the key was used. */
export function dispatchShortcut(
  e: KeyLike,
  state: KeyboardState,
  actions: ShortcutActions,
): boolean {
  if (paletteTakesKeys(state)) {
    if ((commandHeld(e) && lower(e) === "p") || captureChord(e)) {
      e.preventDefault();
      if (!state.captureInProgress) state.closePalette?.();
      return true;
    }
    return false;
  }
  if (commandHeld(e) && e.key === ",") {
    e.preventDefault();
    actions.openSettings?.();
    return true;
  }
  for (const s of offeredShortcuts(state.features)) {
    if (s.handle?.(e, actions)) return true;
  }
  return false;
}

export { commandKeyCaption };
