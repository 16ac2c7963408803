import { useCallback, type ReactNode } from "react";
import type { CalendarEvent } from "../../calendar/model";
import type { Translator } from "../../lang";
import type { PlaceLookups } from "../lookup/types";
import type { SavedPlaces } from "../settings/TravelSettingsSection";
import type { TravelMode } from "./modes";
import { travelOrigins } from "./origins";
import { addTravel, type AddTravelDeps } from "./request";
import { TravelControl, travelOffered } from "./TravelControl";

export interface TravelSlotOptions extends AddTravelDeps {
  /** Maps are available and the "Travel time" switch is on. */
  available: boolean;
  /** The displayed events (hidden calendars out, duplicates merged). */
  displayed: readonly CalendarEvent[];
  savedPlaces: SavedPlaces;
  defaultMode: TravelMode;
  defaultBuffer: number;
  jpTransit: boolean;
  displayZone: string;
  lookups?: PlaceLookups;
  locate?(): Promise<{ lat: number; lng: number }>;
  t: Translator;
}

export type TravelSlot = (event: CalendarEvent, closePopover: () => void) => ReactNode;

/** What the popover renders for travel: the control, or nothing when travel is unavailable. */
export function useTravelSlot(o: TravelSlotOptions): TravelSlot | undefined {
  const {
    available,
    displayed,
    savedPlaces,
    defaultMode,
    defaultBuffer,
    jpTransit,
    displayZone,
    lookups,
    locate,
    t,
    showToast,
    reload,
    track,
  } = o;
  const slot = useCallback<TravelSlot>(
    (event, closePopover) => {
      const origins = travelOrigins(event, displayed, savedPlaces, t);
      if (!travelOffered(event, origins, lookups)) return null;
      return (
        <TravelControl
          key={event.id}
          event={event}
          origins={origins}
          defaultMode={defaultMode}
          defaultBuffer={defaultBuffer}
          jpTransit={jpTransit}
          displayZone={displayZone}
          lookups={lookups}
          locate={locate}
          onAdd={(ref, mode, buffer) => {
            closePopover();
            void addTravel({ t, showToast, reload, track }, event, ref, mode, buffer);
          }}
        />
      );
    },
    [
      displayed,
      savedPlaces,
      defaultMode,
      defaultBuffer,
      jpTransit,
      displayZone,
      lookups,
      locate,
      t,
      showToast,
      reload,
      track,
    ],
  );
  return available ? slot : undefined;
}
