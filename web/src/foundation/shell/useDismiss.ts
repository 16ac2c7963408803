import { useEffect, useRef } from "react";
import { isComposing } from "./ime";

/**
 * Closes a popover on Escape (outside a composition) and on a pointer event
 * outside every element matching `selector`.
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
    window.addEventListener("keydown", onKey);
    document.addEventListener(pointerEvent, onPointer);
    return () => {
      window.removeEventListener("keydown", onKey);
      document.removeEventListener(pointerEvent, onPointer);
    };
  }, [selector, pointerEvent]);
}
