// @vitest-environment jsdom
import { renderHook } from "@testing-library/react";
import { afterEach, describe, expect, test, vi } from "vitest";
import type { ShortcutFeature } from "./shortcuts";
import { useShellKeyboard, type EscapeState } from "./useShellKeyboard";

afterEach(() => {
  document.body.replaceChildren();
});

function escapeState(fields: Partial<EscapeState> = {}): EscapeState {
  return {
    helpOpen: false,
    closeHelp: vi.fn(),
    overrideActive: false,
    revertOverride: vi.fn(),
    tasksOpen: false,
    closeTasks: vi.fn(),
    editorOpen: false,
    closeEditor: vi.fn(),
    ...fields,
  };
}

function listen(escape: EscapeState, features: ReadonlySet<ShortcutFeature> = new Set()) {
  return renderHook(() =>
    useShellKeyboard({ features, paletteOpen: false, captureInProgress: false }, {}, escape),
  );
}

const pressEscape = (init: KeyboardEventInit = {}) =>
  window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", ...init }));

describe("Escape", () => {
  test.each([".event-popover", ".overlay", ".tz-override-picker", ".move-confirm"])(
    "leaves the zone override alone while %s is open",
    (selector) => {
      const esc = escapeState({ overrideActive: true, tasksOpen: true });
      const { unmount } = listen(esc);
      const surface = document.body.appendChild(document.createElement("div"));
      surface.className = selector.slice(1);
      pressEscape();
      expect(esc.revertOverride).not.toHaveBeenCalled();
      expect(esc.closeTasks).not.toHaveBeenCalled();

      surface.remove();
      pressEscape();
      expect(esc.revertOverride).toHaveBeenCalledOnce();
      expect(esc.closeTasks).not.toHaveBeenCalled();
      unmount();
    },
  );

  test("closes the tasks rail only when no override is active and nothing is open", () => {
    const esc = escapeState({ tasksOpen: true });
    const { unmount } = listen(esc);
    const dialog = document.body.appendChild(document.createElement("dialog"));
    dialog.setAttribute("open", "");
    pressEscape();
    expect(esc.closeTasks).not.toHaveBeenCalled();
    dialog.remove();
    pressEscape();
    expect(esc.closeTasks).toHaveBeenCalledOnce();
    unmount();
  });

  test("the help closes first, and a composing Escape does nothing", () => {
    const esc = escapeState({ helpOpen: true, overrideActive: true });
    const { unmount } = listen(esc);
    pressEscape({ isComposing: true });
    expect(esc.closeHelp).not.toHaveBeenCalled();
    pressEscape();
    expect(esc.closeHelp).toHaveBeenCalledOnce();
    expect(esc.revertOverride).not.toHaveBeenCalled();
    unmount();
  });
});
