import { useMemo, useState } from "react";
import type { Settings } from "../accounts/settings";
import { track } from "../foundation/analytics";
import { DEVELOPER_MODE } from "../foundation/config";
import type { Profile } from "../foundation/session/profile";
import type { WritableCalendar } from "../foundation/shell/derive";
import type { ShowToast } from "../foundation/shell/toast";
import type { Translator } from "../lang";
import { positionSource, usePlaceLookups, useRenewOnClose, useTravelSlot } from "../places";
import type { UndoApi } from "../undo/useUndo";
import { useEventForm } from "./form/useEventForm";
import { useMoveEvent } from "./grid/useMoveEvent";
import type { CalendarEvent, useCalendarData } from "./model";
import { EventPopover } from "./popover/EventPopover";
import { useEventActions } from "./popover/useEventActions";
import type { Locale, Zone } from "./time";

export interface EventFeatureInput {
  inShell: boolean;
  profile: Profile | null;
  settings: Settings;
  displayZone: Zone;
  deviceZone: Zone;
  /** The zones of the extra hour columns, offered in the form. */
  extraZones: readonly Zone[];
  writable: readonly WritableCalendar[];
  defaultCalendar: WritableCalendar | undefined;
  calendar: ReturnType<typeof useCalendarData>;
  /** The display list, for the travel slot. */
  shown: readonly CalendarEvent[];
  history: UndoApi;
  locale: Locale;
  quickAddIntro: { available: boolean; seen: boolean; markSeen(): void };
  showToast: ShowToast;
  t: Translator;
}

/**
 * Everything that changes events from the views: the form, the popover's
 * actions with travel, and the views' moves and copies, each recording its
 * changes in the window's undo history; place look-ups for the form and the
 * popover.
 */
export function useEventFeature(i: EventFeatureInput) {
  const { settings, displayZone, calendar, showToast, t, history, defaultCalendar } = i;
  const places = usePlaceLookups({ maps: i.profile?.maps ?? false, developerMode: DEVELOPER_MODE });
  const [locate] = useState(() => positionSource(i.inShell));
  const form = useEventForm({
    placeLookups: places.lookups,
    displayZone,
    extraZones: i.extraZones,
    deviceZone: i.deviceZone,
    clockFormat: settings.timeFormat,
    defaultEventMinutes: settings.defaultEventMinutes,
    writable: i.writable,
    defaultCalendarId: defaultCalendar?.id,
    reload: calendar.reload,
    showToast,
    t,
    history,
    quickAddIntro: i.quickAddIntro,
  });
  useRenewOnClose(form.isOpen, places.renewSession);
  const eventActions = useEventActions({
    t,
    showToast,
    displayZone,
    history,
    reload: calendar.reload,
    setEvents: calendar.setEvents,
    openEdit: form.openEdit,
    openCopy: defaultCalendar ? form.openCopy : undefined,
  });
  const renderTravel = useTravelSlot({
    available: Boolean(i.profile?.maps) && settings.premiumTravel,
    displayed: i.shown,
    savedPlaces: settings.savedPlaces,
    defaultMode: settings.defaultTravelMode,
    defaultBuffer: settings.defaultTravelBufferMinutes,
    jpTransit: i.profile?.jpTransit ?? false,
    displayZone,
    lookups: places.lookups,
    locate,
    t,
    showToast,
    reload: calendar.reload,
    track,
  });
  const popoverHandlers = useMemo(
    () => ({ ...eventActions, renderTravel }),
    [eventActions, renderTravel],
  );
  const moves = useMoveEvent({
    displayZone,
    clockFormat: settings.timeFormat,
    locale: i.locale,
    setEvents: calendar.setEvents,
    reload: calendar.reload,
    showToast,
    t,
    history,
  });
  const accountNames = useMemo(
    () => new Map((i.profile?.accounts ?? []).map((a) => [a.email, a.displayName || a.email])),
    [i.profile],
  );
  /** A popover for one event outside the views (an alert's "show"). */
  const renderPopover = (event: CalendarEvent, at: { x: number; y: number }, close: () => void) => (
    <EventPopover
      event={event}
      anchor={at}
      displayZone={displayZone}
      clockFormat={settings.timeFormat}
      accountNames={accountNames}
      extraZones={[]}
      handlers={popoverHandlers}
      onClose={close}
    />
  );
  return { places, form, popoverHandlers, moves, accountNames, renderPopover };
}
