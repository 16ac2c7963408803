import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { cardPosition } from "./journal";

/**
 * Clears a hover while its card shows when anything scrolls or the window
 * resizes: the card is placed once, so it would drift from its anchor.
 */
export function useHideOnScroll(showing: boolean, hide: () => void): void {
  useEffect(() => {
    if (!showing) return;
    window.addEventListener("scroll", hide, true);
    window.addEventListener("resize", hide);
    return () => {
      window.removeEventListener("scroll", hide, true);
      window.removeEventListener("resize", hide);
    };
  }, [showing, hide]);
}

export interface HoverCardProps {
  /** The element the card belongs to (a day-log mark, a log chip). */
  anchor: HTMLElement;
  id?: string;
  className: string;
  children: ReactNode;
}

/**
 * A tooltip card on the page's top layer, placed by `cardPosition` against its
 * anchor so it stays inside the window whatever clips or scrolls the anchor.
 * It stays hidden until measured, so it never flashes at the corner.
 */
export function HoverCard(p: HoverCardProps) {
  const ref = useRef<HTMLDivElement>(null);
  const [pos, setPos] = useState<{ left: number; top: number } | null>(null);
  useLayoutEffect(() => {
    const card = ref.current;
    if (!card) return;
    const r = p.anchor.getBoundingClientRect();
    setPos(
      cardPosition(
        { left: r.left, top: r.top, width: r.width, height: r.height },
        { width: card.offsetWidth, height: card.offsetHeight },
        { width: window.innerWidth, height: window.innerHeight },
      ),
    );
  }, [p.anchor]);
  return createPortal(
    <div
      ref={ref}
      id={p.id}
      role="tooltip"
      className={p.className}
      style={{
        position: "fixed",
        left: pos?.left ?? 0,
        top: pos?.top ?? 0,
        visibility: pos ? "visible" : "hidden",
      }}
    >
      {p.children}
    </div>,
    document.body,
  );
}
