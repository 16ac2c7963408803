import type { Settings } from "../../accounts/settings";
import { reorderedGutters, type WritableCalendar } from "../../foundation/shell/derive";
import type { useJournalFeature } from "../../tasks/journal";
import type { useEventFeature } from "../useEventFeature";
import type { useZoneOverlays } from "../zones/useZoneOverlays";
import type { useCalendarData } from "../model";
import { zoneLabel, type IsoDate, type ViewKind, type Zone } from "../time";
import type { CalendarViewInput } from "./CalendarView";
import type { GridGutter } from "./TimeGrid";

export interface StageDeps {
  anchor: IsoDate;
  setAnchor(date: IsoDate): void;
  switchView(view: ViewKind): void;
  /** The previous or next view, for Page Up and Page Down in the grid. */
  step(direction: -1 | 1): void;
  calendar: ReturnType<typeof useCalendarData>;
  gutters: readonly GridGutter[];
  displayZone: Zone;
  overridden: boolean;
  settings: Settings;
  saveSettings(next: Settings): void;
  informationalIds: ReadonlySet<string>;
  hourHeight: number;
  setHourHeight(height: number): void;
  defaultCalendar: WritableCalendar | undefined;
  accountNames: ReadonlyMap<string, string>;
  events: ReturnType<typeof useEventFeature>;
  journal: ReturnType<typeof useJournalFeature>;
  zoneOverlays: ReturnType<typeof useZoneOverlays>;
}

/** What the stage's views get from the shell: values and the handlers of each gesture. */
export function stageInput(d: StageDeps): CalendarViewInput {
  const { form, moves, popoverHandlers } = d.events;
  const { settings, journal } = d;
  const canCreate = d.defaultCalendar !== undefined;
  return {
    anchor: d.anchor,
    completions: d.calendar.completions,
    gutters: d.gutters,
    primaryLabel: zoneLabel(d.displayZone),
    primaryCity: d.overridden ? null : settings.primaryCity,
    overridden: d.overridden,
    informationalIds: d.informationalIds,
    hourHeight: d.hourHeight,
    onHourHeight: d.setHourHeight,
    draftColor: form.ghostColor ?? d.defaultCalendar?.color,
    draftGhost: form.ghost.timed,
    allDayDraftGhost: form.ghost.allDay,
    accountNames: d.accountNames,
    popoverHandlers,
    onCreateTimed: canCreate ? form.openTimed : undefined,
    onCreateAllDay: canCreate ? form.openAllDay : undefined,
    onMove: (event, date, start, end, scope) => void moves.move(event, date, start, end, scope),
    onCopy: moves.copyTo,
    onShift: (event, days, scope) => void moves.shift(event, days, scope),
    onCopyShifted: moves.copyShifted,
    onReadOnlyDrag: moves.readOnlyDrag,
    onStep: d.step,
    onSelectDay: (date) => {
      d.setAnchor(date);
      d.switchView("day");
    },
    onSelectWeek: (monday) => {
      d.setAnchor(monday);
      d.switchView("week");
    },
    onAnchor: d.setAnchor,
    dayMark: journal.dayMark,
    weekMark: journal.weekMark,
    logChips: journal.logChips,
    onPrimaryLabel: d.zoneOverlays.openPicker,
    onPromoteGutter: d.zoneOverlays.promote,
    // Reordering the extra hour columns is not offered while a zone override is active.
    onReorderGutters: d.overridden
      ? undefined
      : (shown) =>
          d.saveSettings({ ...settings, gutters: reorderedGutters(settings.gutters, shown) }),
  };
}
