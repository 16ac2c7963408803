import type { ReactNode } from "react";
import type { CalendarEvent } from "../model";
import type { ClockFormat } from "../time";

/** The user's answer to an invitation. */
export type RsvpResponse = "accepted" | "tentative" | "declined";

/**
 * What the popover may ask the shell to do. A missing handler hides (or disables)
 * the control that would call it.
 */
export interface PopoverHandlers {
  edit?(event: CalendarEvent): void;
  delete?(event: CalendarEvent): void;
  duplicate?(event: CalendarEvent): void;
  /** Makes a copy at once, in the same calendar and slot. */
  duplicateHere?(event: CalendarEvent): void;
  answer?(event: CalendarEvent, response: RsvpResponse): void;
  autoDecline?(event: CalendarEvent, on: boolean): void;
  travel?(event: CalendarEvent): void;
  /** The travel control for this event (nothing when travel is not offered); it closes the popover before adding. */
  renderTravel?(event: CalendarEvent, closePopover: () => void): ReactNode;
}

export interface EventPopoverProps {
  event: CalendarEvent;
  /** Pointer position of the click that opened the popover, in viewport pixels. */
  anchor: { x: number; y: number };
  displayZone: string;
  clockFormat: ClockFormat;
  /** Account e-mail → display name. */
  accountNames: ReadonlyMap<string, string>;
  /** Extra zones shown on hover over the time row (the month view passes none). */
  extraZones: readonly string[];
  handlers: PopoverHandlers;
  onClose(): void;
}
