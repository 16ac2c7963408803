import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { isComposing } from "../../foundation/shell/ime";
import { overlayOpen } from "../../foundation/shell/overlay";
import { findEvent, type CalendarEvent } from "../model";
import { EventPopover } from "../popover/EventPopover";
import type { PopoverHandlers } from "../popover/types";
import type { ClockFormat, IsoDate, ViewKind, Zone } from "../time";
import { eventDay } from "./resultText";
import type { PaletteEventSearch } from "./types";

export interface FindEventsInput {
  signedIn: boolean;
  paletteOpen: boolean;
  setPaletteOpen(open: boolean): void;
  view: ViewKind;
  setAnchor(date: IsoDate): void;
  switchView(view: ViewKind): void;
  displayZone: Zone;
  today: IsoDate;
  clockFormat: ClockFormat;
  hiddenCalendars: boolean;
  /** The display list, so the popover shows the event as last loaded. */
  events: readonly CalendarEvent[];
  accountNames: ReadonlyMap<string, string>;
  extraZones: readonly Zone[];
  handlers: PopoverHandlers;
}

interface Target {
  event: CalendarEvent;
  /** Where the event is drawn, once it is on screen. */
  anchor: { x: number; y: number } | null;
  /** The display list when the event was chosen: a newer one has been loaded for its day. */
  listAtOpen: readonly CalendarEvent[];
}

const isFindKey = (e: KeyboardEvent) =>
  (e.ctrlKey || e.metaKey) && !e.altKey && !e.shiftKey && e.key.toLowerCase() === "f";

function drawnAt(id: string): { x: number; y: number } | null {
  const el = document.querySelector<HTMLElement>(`.stage [data-event-id="${CSS.escape(id)}"]`);
  if (!el) return null;
  el.scrollIntoView?.({ block: "center", inline: "nearest" });
  const r = el.getBoundingClientRect();
  return { x: r.left + r.width / 2, y: r.top + Math.min(r.height, 20) };
}

/**
 * Event search for the shell: Ctrl+F opens the palette to search alone, and a
 * found event chosen there shows its day with its popover open beside it.
 */
export function useFindEvents(p: FindEventsInput): {
  paletteSearch: PaletteEventSearch;
  element: ReactNode;
} {
  const [searchOnly, setSearchOnly] = useState(false);
  const [includeHidden, setIncludeHidden] = useState(false);
  const [target, setTarget] = useState<Target | null>(null);
  // Each opening of the palette starts over: commands and visible calendars.
  if (!p.paletteOpen && (searchOnly || includeHidden)) {
    setSearchOnly(false);
    setIncludeHidden(false);
  }

  const latest = useRef(p);
  useEffect(() => {
    latest.current = p;
  });

  const { signedIn } = p;
  useEffect(() => {
    if (!signedIn) return;
    const onKey = (e: KeyboardEvent) => {
      if (!isFindKey(e) || isComposing(e)) return;
      const now = latest.current;
      // Another surface (the form, a dialog) keeps the keys it has.
      if (!now.paletteOpen && overlayOpen()) return;
      e.preventDefault();
      setSearchOnly(true);
      now.setPaletteOpen(true);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [signedIn]);

  const open = useCallback((event: CalendarEvent) => {
    const now = latest.current;
    now.setPaletteOpen(false);
    if (now.view === "year") now.switchView("day");
    now.setAnchor(eventDay(event, now.displayZone));
    setTarget({ event, anchor: null, listAtOpen: now.events });
  }, []);

  // The event is looked for on screen until the views have drawn it.
  const waiting = target !== null && target.anchor === null;
  const targetId = target?.event.id;
  useEffect(() => {
    if (!waiting || !targetId) return;
    const place = () => {
      const anchor = drawnAt(targetId);
      if (anchor) setTarget((t) => (t && t.event.id === targetId ? { ...t, anchor } : t));
      return anchor !== null;
    };
    if (place()) return;
    const observer = new MutationObserver(() => {
      if (place()) observer.disconnect();
    });
    observer.observe(document.body, { childList: true, subtree: true });
    return () => observer.disconnect();
  }, [waiting, targetId]);

  // A press elsewhere closes the popover, the grid's too: the grid takes its
  // presses on pointerdown and cancels the mouse events that follow.
  const popoverShown = target !== null;
  useEffect(() => {
    if (!popoverShown) return;
    const onPress = (e: PointerEvent) => {
      const el = e.target instanceof Element ? e.target : null;
      if (!el?.closest(".event-popover")) setTarget(null);
    };
    document.addEventListener("pointerdown", onPress, true);
    return () => document.removeEventListener("pointerdown", onPress, true);
  }, [popoverShown]);

  let element: ReactNode = null;
  if (target) {
    const shown = findEvent([...p.events], target.event.id);
    // An event the views do not draw (a hidden calendar's) opens in the middle.
    const notDrawn = !shown && p.events !== target.listAtOpen;
    const anchor =
      target.anchor ??
      (notDrawn ? { x: window.innerWidth / 2, y: Math.round(window.innerHeight / 4) } : null);
    if (anchor) {
      element = (
        <EventPopover
          key={target.event.id}
          event={shown ?? target.event}
          anchor={anchor}
          displayZone={p.displayZone}
          clockFormat={p.clockFormat}
          accountNames={p.accountNames}
          extraZones={p.extraZones}
          handlers={p.handlers}
          onClose={() => setTarget(null)}
        />
      );
    }
  }

  return {
    paletteSearch: {
      searchOnly,
      zone: p.displayZone,
      today: p.today,
      clockFormat: p.clockFormat,
      hiddenCalendars: p.hiddenCalendars,
      includeHidden,
      onIncludeHidden: setIncludeHidden,
      onOpen: open,
    },
    element,
  };
}
