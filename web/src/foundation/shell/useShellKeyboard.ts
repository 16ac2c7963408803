import { useEffect, useRef } from "react";
import { isComposing } from "./ime";
import { overlayOpen } from "./overlay";
import {
  dispatchShortcut,
  paletteTakesKeys,
  type KeyboardState,
  type ShortcutActions,
} from "./shortcuts";

export interface EscapeState {
  helpOpen: boolean;
  closeHelp(): void;
  overrideActive: boolean;
  revertOverride(): void;
  tasksOpen: boolean;
  closeTasks(): void;
  editorOpen: boolean;
  closeEditor(): void;
}

/** The window's shortcut listener and the shell's Escape listeners. */
export function useShellKeyboard(
  keyboard: KeyboardState,
  actions: ShortcutActions,
  escape: EscapeState,
): void {
  const ref = useRef({ keyboard, actions, escape });
  useEffect(() => {
    ref.current = { keyboard, actions, escape };
  });

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const { keyboard: k, actions: a, escape: esc } = ref.current;
      if (e.key === "Escape") {
        if (isComposing(e)) return;
        // Each surface listens on its own; the palette handles its own Escape.
        const palette = paletteTakesKeys(k);
        if (esc.editorOpen && !palette && !esc.helpOpen) esc.closeEditor();
        if (palette) return;
        if (esc.helpOpen) esc.closeHelp();
        else if (esc.overrideActive && !overlayOpen()) esc.revertOverride();
        else if (esc.tasksOpen && !esc.overrideActive && !overlayOpen()) esc.closeTasks();
        return;
      }
      if (e.defaultPrevented) return;
      dispatchShortcut(e, k, a);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}
