// @vitest-environment jsdom
import { describe, expect, test, vi } from "vitest";
import {
  commandKeyCaption,
  dispatchShortcut,
  offeredShortcuts,
  SHORTCUTS,
  type KeyLike,
  type ShortcutActions,
  type ShortcutFeature,
} from "./shortcuts";

function key(k: string, mods: Partial<KeyLike> = {}, target: EventTarget | null = document.body) {
  const e = {
    key: k,
    metaKey: false,
    ctrlKey: false,
    altKey: false,
    shiftKey: false,
    target,
    preventDefault: vi.fn(),
    ...mods,
  };
  return e;
}

function actions() {
  return {
    togglePalette: vi.fn(),
    newEvent: vi.fn(),
    setView: vi.fn(),
    today: vi.fn(),
    toggleTasks: vi.fn(),
    openDayLog: vi.fn(),
    openWeeklyReview: vi.fn(),
    step: vi.fn(),
    toggleSidebar: vi.fn(),
    timezone: vi.fn(),
    openSettings: vi.fn(),
    toggleHelp: vi.fn(),
  } satisfies ShortcutActions;
}

const EVERY_FEATURE = new Set<ShortcutFeature>([
  "palette",
  "eventEditor",
  "dayLog",
  "weeklyReview",
  "zonePicker",
  "hourZoom",
]);
const NO_FEATURE = new Set<ShortcutFeature>();
const closed = { features: EVERY_FEATURE, paletteOpen: false, captureInProgress: false };

describe("dispatch with nothing open", () => {
  test.each([
    ["d", {}, "setView", ["day"]],
    ["3", {}, "setView", ["3days"]],
    ["W", { shiftKey: true }, "setView", ["week"]],
    ["m", {}, "setView", ["month"]],
    ["y", {}, "setView", ["year"]],
    ["c", {}, "newEvent", []],
    ["t", {}, "today", []],
    ["l", {}, "toggleTasks", []],
    ["j", {}, "openDayLog", []],
    ["J", { shiftKey: true }, "openWeeklyReview", []],
    ["ArrowLeft", {}, "step", [-1]],
    ["ArrowRight", {}, "step", [1]],
    ["[", {}, "toggleSidebar", []],
    ["z", {}, "timezone", []],
    ["s", {}, "openSettings", []],
    ["?", { shiftKey: true }, "toggleHelp", []],
    ["/", { metaKey: true }, "toggleHelp", []],
    ["/", {}, "togglePalette", []],
    ["k", { metaKey: true }, "togglePalette", []],
    ["k", { ctrlKey: true }, "togglePalette", []],
    // Caps Lock reports the capital without Shift.
    ["K", { ctrlKey: true }, "togglePalette", []],
    ["K", { metaKey: true }, "togglePalette", []],
    ["p", { metaKey: true }, "togglePalette", []],
    [",", { metaKey: true }, "openSettings", []],
    [",", { ctrlKey: true }, "openSettings", []],
  ] as const)("%s %o -> %s", (k, mods, name, args) => {
    const a = actions();
    expect(dispatchShortcut(key(k, mods), closed, a)).toBe(true);
    expect(a[name]).toHaveBeenCalledWith(...args);
    const others = Object.entries(a).filter(([n, fn]) => n !== name && fn.mock.calls.length > 0);
    expect(others).toEqual([]);
  });

  test.each([
    ["d", { altKey: true }],
    ["d", { metaKey: true }],
    // The host's system-wide shortcut, with or without Caps Lock.
    ["K", { ctrlKey: true, shiftKey: true }],
    ["k", { ctrlKey: true, shiftKey: true }],
    ["K", { metaKey: true, shiftKey: true }],
    ["x", {}],
    ["Escape", {}],
  ])("%s %o is left alone", (k, mods) => {
    const a = actions();
    expect(dispatchShortcut(key(k, mods), closed, a)).toBe(false);
  });

  test("a shortcut whose feature is absent leaves the key alone", () => {
    const e = key("c");
    expect(dispatchShortcut(e, closed, {})).toBe(false);
    expect(e.preventDefault).not.toHaveBeenCalled();
  });
});

describe("text fields", () => {
  test.each(["input", "textarea", "select"])("typing d into a %s switches nothing", (tag) => {
    const field = document.createElement(tag);
    const a = actions();
    expect(dispatchShortcut(key("d", {}, field), closed, a)).toBe(false);
    expect(dispatchShortcut(key("?", {}, field), closed, a)).toBe(false);
    expect(dispatchShortcut(key("/", {}, field), closed, a)).toBe(false);
    expect(a.setView).not.toHaveBeenCalled();
    expect(a.toggleHelp).not.toHaveBeenCalled();
    expect(a.togglePalette).not.toHaveBeenCalled();
  });

  test("a checkbox is not a text field", () => {
    const box = document.createElement("input");
    box.type = "checkbox";
    const a = actions();
    expect(dispatchShortcut(key("d", {}, box), closed, a)).toBe(true);
  });

  test("Command+P toggles the palette even from a text field", () => {
    const field = document.createElement("input");
    const a = actions();
    const e = key("p", { metaKey: true }, field);
    expect(dispatchShortcut(e, closed, a)).toBe(true);
    expect(a.togglePalette).toHaveBeenCalledOnce();
    expect(e.preventDefault).toHaveBeenCalled();
  });
});

describe("focus inside a dialog or form", () => {
  function focusedIn(html: string): HTMLElement {
    document.body.replaceChildren();
    const host = document.createElement("div");
    host.innerHTML = html;
    document.body.append(host);
    return host.querySelector<HTMLElement>("[data-focus]")!;
  }
  test.each([
    ["a button of the event form", '<div role="dialog"><button data-focus>Save</button></div>'],
    [
      "a button of the popover",
      '<div class="event-popover" role="dialog"><div><button data-focus>Yes</button></div></div>',
    ],
    ["a native dialog", "<dialog open><button data-focus>OK</button></dialog>"],
    ["a form", '<form><input type="checkbox" data-focus></form>'],
  ])("single keys do nothing from %s", (_, html) => {
    const target = focusedIn(html);
    const a = actions();
    for (const k of [
      "d",
      "w",
      "m",
      "y",
      "3",
      "c",
      "t",
      "l",
      "j",
      "z",
      "s",
      "[",
      "/",
      "ArrowLeft",
    ]) {
      const e = key(k, {}, target);
      expect(dispatchShortcut(e, closed, a), k).toBe(false);
      expect(e.preventDefault).not.toHaveBeenCalled();
    }
    expect(Object.values(a).every((f) => f.mock.calls.length === 0)).toBe(true);
  });

  test("Command+K still toggles the palette from a dialog's button", () => {
    const target = focusedIn('<div role="dialog"><button data-focus>Close</button></div>');
    const a = actions();
    expect(dispatchShortcut(key("k", { metaKey: true }, target), closed, a)).toBe(true);
    expect(a.togglePalette).toHaveBeenCalledOnce();
  });

  test("the same keys still work from a button outside any dialog", () => {
    const target = focusedIn("<nav><button data-focus>Week</button></nav>");
    const a = actions();
    expect(dispatchShortcut(key("m", {}, target), closed, a)).toBe(true);
    expect(a.setView).toHaveBeenCalledWith("month");
  });
});

describe("with the palette open", () => {
  test("plain keys and Escape are left to the palette", () => {
    const a = actions();
    const open = {
      features: EVERY_FEATURE,
      paletteOpen: true,
      captureInProgress: false,
      closePalette: vi.fn(),
    };
    expect(dispatchShortcut(key("d"), open, a)).toBe(false);
    expect(dispatchShortcut(key("Escape"), open, a)).toBe(false);
    expect(dispatchShortcut(key(",", { metaKey: true }), open, a)).toBe(false);
    expect(a.setView).not.toHaveBeenCalled();
    expect(a.openSettings).not.toHaveBeenCalled();
  });

  test.each(["p", "P", "k", "K"])("Command+%s closes it unless a capture is running", (k) => {
    const open = {
      features: EVERY_FEATURE,
      paletteOpen: true,
      captureInProgress: false,
      closePalette: vi.fn(),
    };
    const e = key(k, { metaKey: true });
    expect(dispatchShortcut(e, open, actions())).toBe(true);
    expect(open.closePalette).toHaveBeenCalledOnce();
    expect(e.preventDefault).toHaveBeenCalled();

    const busy = {
      features: EVERY_FEATURE,
      paletteOpen: true,
      captureInProgress: true,
      closePalette: vi.fn(),
    };
    expect(dispatchShortcut(key(k, { metaKey: true }), busy, actions())).toBe(true);
    expect(busy.closePalette).not.toHaveBeenCalled();
  });

  test("Control+Shift+K belongs to the host and leaves the palette open", () => {
    const open = {
      features: EVERY_FEATURE,
      paletteOpen: true,
      captureInProgress: false,
      closePalette: vi.fn(),
    };
    const e = key("K", { ctrlKey: true, shiftKey: true });
    expect(dispatchShortcut(e, open, actions())).toBe(false);
    expect(open.closePalette).not.toHaveBeenCalled();
    expect(e.preventDefault).not.toHaveBeenCalled();
  });
});

test("the table keeps its order and display-only rows", () => {
  expect(SHORTCUTS.map((s) => s.id)).toEqual([
    "palette",
    "capture",
    "newEvent",
    "views",
    "threeDay",
    "today",
    "tasks",
    "daylog",
    "weeklyReview",
    "step",
    "zoom",
    "sidebar",
    "timezone",
    "settings",
    "help",
  ]);
  expect(SHORTCUTS.filter((s) => !s.handle).map((s) => s.id)).toEqual(["threeDay", "zoom"]);
});

describe("surfaces the client does not draw", () => {
  const bare = { features: NO_FEATURE, paletteOpen: false, captureInProgress: false };

  test.each([
    ["/", {}],
    ["k", { ctrlKey: true }],
    ["p", { ctrlKey: true }],
    ["c", {}],
    ["j", {}],
    ["J", { shiftKey: true }],
    ["z", {}],
  ])("%s %o is neither handled nor swallowed", (k, mods) => {
    const a = actions();
    const e = key(k, mods);
    expect(dispatchShortcut(e, bare, a)).toBe(false);
    expect(e.preventDefault).not.toHaveBeenCalled();
    expect(Object.values(a).some((fn) => fn.mock.calls.length > 0)).toBe(false);
  });

  test("a palette that is not drawn never takes the keys", () => {
    const a = actions();
    const stuck = { features: NO_FEATURE, paletteOpen: true, captureInProgress: false };
    expect(dispatchShortcut(key("d"), stuck, a)).toBe(true);
    expect(a.setView).toHaveBeenCalledWith("day");
  });

  test("the offered list names only what works, in table order", () => {
    expect(offeredShortcuts(NO_FEATURE).map((s) => s.id)).toEqual([
      "views",
      "threeDay",
      "today",
      "tasks",
      "step",
      "sidebar",
      "settings",
      "help",
    ]);
    expect(offeredShortcuts(new Set(["eventEditor"])).map((s) => s.id)).toContain("newEvent");
    expect(offeredShortcuts(EVERY_FEATURE)).toEqual(SHORTCUTS);
  });
});

describe("command key caption", () => {
  test.each([
    ["MacIntel", "⌘"],
    ["iPad", "⌘"],
    ["Linux x86_64", "Ctrl"],
    ["Win32", "Ctrl"],
    ["", "Ctrl"],
  ])("%j -> %s", (platform, caption) => {
    expect(commandKeyCaption(platform)).toBe(caption);
  });

  test("the table's modifier captions follow the platform", () => {
    const modified = SHORTCUTS.filter((s) => s.keys.length > 1 && /^(⌘|Ctrl)$/.test(s.keys[0]));
    expect(modified.map((s) => s.id)).toEqual(["palette", "capture", "zoom"]);
    for (const s of modified) expect(s.keys[0]).toBe(commandKeyCaption(navigator.platform));
  });
});
