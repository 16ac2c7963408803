import { useMemo, type ReactNode } from "react";
import type { Translate } from "../../foundation/shell/translate";
import { completionCounts } from "../month/buckets";
import { MonthView } from "../month/MonthView";
import { YearView } from "../month/YearView";
import type { CalendarEvent, Completion } from "../model";
import { EventPopover } from "../popover/EventPopover";
import type { PopoverHandlers } from "../popover/types";
import type { ClockFormat, Instant, IsoDate, Locale, ViewKind, ViewRange, Zone } from "../time";
import { TimeGrid, type GridGutter, type GridHandlers } from "./TimeGrid";
import type { PopoverSlot } from "./usePopoverState";

/** What the shell hands the views beyond the range and the event list. */
export interface CalendarViewInput extends GridHandlers {
  anchor: IsoDate;
  completions: readonly Completion[];
  gutters: readonly GridGutter[];
  primaryLabel: string;
  primaryCity?: string | null;
  overridden: boolean;
  informationalIds: ReadonlySet<string>;
  hourHeight: number;
  draftColor?: string;
  draftGhost?: { start: Instant; end: Instant } | null;
  allDayDraftGhost?: { first: IsoDate; last: IsoDate } | null;
  accountNames: ReadonlyMap<string, string>;
  popoverHandlers: PopoverHandlers;
  onSelectWeek?(monday: IsoDate): void;
  /** Slots of the journal: a day-log mark per date and a review mark per week. */
  dayMark?(date: IsoDate): ReactNode;
  weekMark?(monday: IsoDate): ReactNode;
  logChips?(date: IsoDate): ReactNode;
  /** Sets the anchor date and keeps the view (the sidebar's month). */
  onAnchor?(date: IsoDate): void;
}

export interface CalendarViewProps extends CalendarViewInput {
  view: ViewKind;
  range: ViewRange;
  events: readonly CalendarEvent[];
  displayZone: Zone;
  today: IsoDate;
  now: Instant;
  clockFormat: ClockFormat;
  locale: Locale;
  t: Translate;
}

function popoverSlot(p: CalendarViewProps, extraZones: readonly string[]): PopoverSlot {
  return {
    render: (event, anchor, onClose) => (
      <EventPopover
        event={event}
        anchor={anchor}
        displayZone={p.displayZone}
        clockFormat={p.clockFormat}
        accountNames={p.accountNames}
        extraZones={extraZones}
        handlers={p.popoverHandlers}
        onClose={onClose}
      />
    ),
    onDelete: p.popoverHandlers.delete,
  };
}

/** The view of the stage: the time grid, the month or the year. */
export function CalendarView(p: CalendarViewProps) {
  const extraZones = useMemo(() => p.gutters.map((g) => g.zone), [p.gutters]);
  const gridSlot = useMemo(
    () => popoverSlot(p, extraZones),
    // The slot only needs renewing when what the popover shows changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [p.displayZone, p.clockFormat, p.accountNames, p.popoverHandlers, extraZones],
  );
  const monthSlot = useMemo(
    () => popoverSlot(p, []),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [p.displayZone, p.clockFormat, p.accountNames, p.popoverHandlers],
  );
  const counts = useMemo(
    () => (p.view === "month" ? completionCounts(p.completions, p.displayZone) : undefined),
    [p.view, p.completions, p.displayZone],
  );

  if (p.view === "year") {
    return (
      <YearView
        anchor={p.anchor}
        today={p.today}
        locale={p.locale}
        onSelectDay={p.onSelectDay}
        t={p.t}
      />
    );
  }
  if (p.view === "month") {
    return (
      <MonthView
        month={p.anchor}
        events={p.events}
        displayZone={p.displayZone}
        today={p.today}
        now={p.now}
        clockFormat={p.clockFormat}
        locale={p.locale}
        completionCounts={counts}
        onSelectDay={p.onSelectDay}
        onSelectWeek={p.onSelectWeek}
        popover={monthSlot}
        onShift={p.onShift}
        onCopyShifted={p.onCopyShifted}
        onReadOnlyDrag={p.onReadOnlyDrag}
        dayMark={p.dayMark}
        weekMark={p.weekMark}
        t={p.t}
      />
    );
  }
  return (
    <TimeGrid
      // A new view starts with fresh gesture state and scroll position.
      key={p.view}
      rangeStart={p.range.start}
      days={p.range.days}
      events={p.events}
      displayZone={p.displayZone}
      today={p.today}
      now={p.now}
      gutters={p.gutters}
      primaryLabel={p.primaryLabel}
      primaryCity={p.primaryCity}
      overridden={p.overridden}
      informationalIds={p.informationalIds}
      clockFormat={p.clockFormat}
      locale={p.locale}
      hourHeight={p.hourHeight}
      draftColor={p.draftColor}
      draftGhost={p.draftGhost}
      allDayDraftGhost={p.allDayDraftGhost}
      popover={gridSlot}
      dayMark={p.dayMark}
      logChips={p.logChips}
      onCreateTimed={p.onCreateTimed}
      onCreateAllDay={p.onCreateAllDay}
      onMove={p.onMove}
      onCopy={p.onCopy}
      onShift={p.onShift}
      onCopyShifted={p.onCopyShifted}
      onReadOnlyDrag={p.onReadOnlyDrag}
      onSelectDay={p.onSelectDay}
      onPrimaryLabel={p.onPrimaryLabel}
      onPromoteGutter={p.onPromoteGutter}
      onReorderGutters={p.onReorderGutters}
      onHourHeight={p.onHourHeight}
      onStep={p.onStep}
      t={p.t}
    />
  );
}
