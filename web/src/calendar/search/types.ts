import type { CalendarEvent } from "../model";
import type { ClockFormat, IsoDate, Zone } from "../time";

/** What the palette needs to list found events and open one. */
export interface PaletteEventSearch {
  /** The palette was opened to find events (Ctrl+F): no commands, no capture. */
  searchOnly: boolean;
  zone: Zone;
  today: IsoDate;
  clockFormat: ClockFormat;
  /** The user has hidden calendars, so the switch to search them too is offered. */
  hiddenCalendars: boolean;
  includeHidden: boolean;
  onIncludeHidden(on: boolean): void;
  onOpen(event: CalendarEvent): void;
}
