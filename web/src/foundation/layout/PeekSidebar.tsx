import { useEffect, useRef } from "react";
import { overlayOpen } from "../shell/overlay";
import { SidebarContent, type SidebarContentProps } from "./Sidebar";

export type PeekState = "closed" | "open" | "closing";

export const PEEK_SHOW_DELAY_MS = 120;
export const PEEK_HIDE_DELAY_MS = 250;
export const PEEK_SLIDE_OUT_MS = 160;
const FALLBACK_PEEK_TOP = 52;

export interface PeekTimers {
  show?: ReturnType<typeof setTimeout>;
  hide?: ReturnType<typeof setTimeout>;
}

/**
 * The floating sidebar shown while the docked one is closed: a hot strip along
 * the left edge shows it after a short hover, leaving it slides it away.
 */
export function PeekSidebar({
  peek,
  setPeek,
  rootRef,
  timers,
  ...content
}: SidebarContentProps & {
  peek: PeekState;
  setPeek(state: PeekState): void;
  rootRef: React.RefObject<HTMLElement | null>;
  timers: React.RefObject<PeekTimers>;
}) {
  const peekRef = useRef(peek);
  useEffect(() => {
    peekRef.current = peek;
  });
  useEffect(() => {
    const tm = timers.current;
    return () => {
      clearTimeout(tm.show);
      clearTimeout(tm.hide);
    };
  }, [timers]);

  const cancelHide = () => clearTimeout(timers.current.hide);
  const startHide = () => {
    cancelHide();
    timers.current.hide = setTimeout(() => {
      setPeek("closing");
      timers.current.hide = setTimeout(() => setPeek("closed"), PEEK_SLIDE_OUT_MS);
    }, PEEK_HIDE_DELAY_MS);
  };

  const scheduleShow = () => {
    clearTimeout(timers.current.show);
    timers.current.show = setTimeout(() => {
      timers.current.show = undefined;
      if (overlayOpen()) return;
      const bar = rootRef.current?.querySelector(".topbar");
      const top = bar ? bar.getBoundingClientRect().bottom : FALLBACK_PEEK_TOP;
      rootRef.current?.style.setProperty("--peek-top", `${top || FALLBACK_PEEK_TOP}px`);
      setPeek("open");
    }, PEEK_SHOW_DELAY_MS);
  };

  return (
    <>
      <div
        className="sidebar-hotstrip"
        aria-hidden="true"
        onMouseEnter={() => {
          cancelHide();
          scheduleShow();
        }}
        // A pointer that rested on the strip while an overlay was open, or
        // that was already there when the strip appeared, gets no new enter:
        // moving on the strip asks again.
        onMouseMove={() => {
          if (peekRef.current === "closed" && timers.current.show === undefined) scheduleShow();
        }}
        onMouseLeave={() => {
          clearTimeout(timers.current.show);
          timers.current.show = undefined;
          if (peekRef.current !== "closed") startHide();
        }}
      />
      {peek !== "closed" && (
        <aside
          className={`sidebar-peek${peek === "closing" ? " closing" : ""}`}
          onMouseEnter={() => {
            cancelHide();
            if (peekRef.current === "closing") setPeek("open");
          }}
          onMouseLeave={startHide}
        >
          <SidebarContent {...content} />
        </aside>
      )}
    </>
  );
}
