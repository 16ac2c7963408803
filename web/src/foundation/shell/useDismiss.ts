import { useEffect, useRef } from "react";
import { isComposing } from "./ime";

/**
 * Closes a popover on Escape (outside a composition) and on a pointer event
 * outside every element matching `selector`. Panels that lie over the grid
 * listen for "pointerdown": the grid cancels the mouse events of its presses.
 */
export function useDismiss(
  close: () => void,
  selector: string,
  pointerEvent: "mousedown" | "pointerdown" | "click" = "mousedown",
): void {
  const closeRef = useRef(close);
  useEffect(() => {
    closeRef.current = close;
  });
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape" && !isComposing(e)) closeRef.current();
    };
    const onPointer = (e: Event) => {
      const target = e.target instanceof Element ? e.target : null;
      if (target?.closest(selector)) return;
      closeRef.current();
    };
    // Presses are taken on the way down: the grid's items stop their
    // pointerdown from bubbling, and a press on one must still close the panel.
    const capture = pointerEvent === "pointerdown";
    window.addEventListener("keydown", onKey);
    document.addEventListener(pointerEvent, onPointer, capture);
    return () => {
      window.removeEventListener("keydown", onKey);
      document.removeEventListener(pointerEvent, onPointer, capture);
    };
  }, [selector, pointerEvent]);
}
