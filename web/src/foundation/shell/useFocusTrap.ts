import { useLayoutEffect, useState, type RefObject } from "react";

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

function focusables(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (el) => el.getClientRects().length > 0,
  );
}

/**
 * Keeps Tab and Shift+Tab inside a dialog while it is open, moves the focus
 * into it when nothing inside has it yet, and hands the focus back on close to
 * what had it before (when that is still on the page), so a keyboard user
 * lands where they left off.
 */
export function useFocusTrap(ref: RefObject<HTMLElement | null>, active = true): void {
  // What had the focus when the dialog was first drawn: a field inside with
  // autoFocus takes it before any effect of the dialog runs.
  const [opener] = useState(() =>
    typeof document !== "undefined" && document.activeElement instanceof HTMLElement
      ? document.activeElement
      : null,
  );
  useLayoutEffect(() => {
    if (!active || !ref.current) return;
    const at = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const before = at && ref.current.contains(at) ? opener : at;
    // The dialog's element may be drawn anew while it is open: always the current one.
    const current = () => ref.current;
    // Fields with autoFocus have taken the focus already; the rest wait a frame
    // for content that renders after the dialog itself.
    const enter = () => {
      const root = current();
      if (!root || root.contains(document.activeElement)) return;
      if (!root.hasAttribute("tabindex")) root.tabIndex = -1;
      (focusables(root)[0] ?? root).focus({ preventScroll: true });
    };
    const frame = requestAnimationFrame(enter);
    const onKey = (e: KeyboardEvent) => {
      const root = current();
      if (e.key !== "Tab" || !root) return;
      const list = focusables(root);
      if (list.length === 0) {
        e.preventDefault();
        if (!root.hasAttribute("tabindex")) root.tabIndex = -1;
        root.focus();
        return;
      }
      const first = list[0];
      const last = list[list.length - 1];
      const at = document.activeElement;
      if (e.shiftKey && (at === first || !root.contains(at))) {
        e.preventDefault();
        last.focus();
      } else if (!e.shiftKey && (at === last || !root.contains(at))) {
        e.preventDefault();
        first.focus();
      }
    };
    document.addEventListener("keydown", onKey, true);
    return () => {
      cancelAnimationFrame(frame);
      document.removeEventListener("keydown", onKey, true);
      // Only when the focus was still inside: a click elsewhere that closed the
      // dialog keeps the focus where the click put it.
      const at = document.activeElement;
      const root = current();
      const inside = !at || at === document.body || (root?.contains(at) ?? true);
      if (inside && before?.isConnected) before.focus({ preventScroll: true });
    };
  }, [ref, active, opener]);
}
