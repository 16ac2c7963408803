import { useCallback, useEffect, useState, type ReactNode } from "react";
import { findEvent, isWritableEvent, type CalendarEvent } from "../model";

export interface PopoverAnchor {
  x: number;
  y: number;
}

/** How a view shows the popover of a clicked event, and what Delete does on it. */
export interface PopoverSlot {
  render(event: CalendarEvent, anchor: PopoverAnchor, onClose: () => void): ReactNode;
  onDelete?(event: CalendarEvent): void;
}

function inTextField(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  if (!el || typeof el.closest !== "function") return false;
  return (
    el.isContentEditable ||
    el.closest("input, textarea, select, [role='menu'], [role='listbox']") !== null
  );
}

/**
 * The popover a view keeps open: which event and where. After each reload the
 * event is looked up again by id, and kept as it was when it is gone.
 */
export function usePopoverState(events: readonly CalendarEvent[], slot: PopoverSlot | undefined) {
  const [open, setOpen] = useState<{ event: CalendarEvent; anchor: PopoverAnchor } | null>(null);
  const close = useCallback(() => setOpen(null), []);
  const show = useCallback(
    (event: CalendarEvent, anchor: PopoverAnchor) => {
      if (slot) setOpen({ event, anchor });
    },
    [slot],
  );
  const current = open ? (findEvent([...events], open.event.id) ?? open.event) : null;

  const onDelete = slot?.onDelete;
  useEffect(() => {
    if (!current || !onDelete || !isWritableEvent(current)) return;
    const onKey = (e: KeyboardEvent) => {
      if ((e.key !== "Delete" && e.key !== "Backspace") || inTextField(e.target)) return;
      e.preventDefault();
      setOpen(null);
      onDelete(current);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [current, onDelete]);

  return {
    open: current,
    show,
    close,
    element: current && open && slot ? slot.render(current, open.anchor, close) : null,
  };
}
