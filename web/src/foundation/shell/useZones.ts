import { useCallback, useEffect, useState } from "react";
import type { Settings } from "../../accounts/settings";
import { isValidZone, type Zone } from "../../calendar/time";
import { track } from "../analytics";
import {
  readTzOverride,
  removePreference,
  writePreference,
  type ZoneOverride,
} from "../preferences";
import { resolveZones, type Zones } from "./derive";

/**
 * The display zone and the override state behind it. An override naming the
 * primary zone itself is dropped from state and from the preference store.
 */
export function useZones(
  deviceZone: Zone,
  settings: Pick<Settings, "primaryTz">,
): Zones & { setOverride(next: ZoneOverride | null): void } {
  const [stored, setStored] = useState<ZoneOverride | null>(() => readTzOverride(isValidZone));
  const zones = resolveZones(deviceZone, settings, stored);
  const { primaryZone } = zones;

  useEffect(() => {
    if (stored && stored.tz === primaryZone) {
      removePreference("tz-override");
      setStored(null);
    }
  }, [stored, primaryZone]);

  const setOverride = useCallback(
    (next: ZoneOverride | null) => {
      if (!next || next.tz === primaryZone) {
        if (readTzOverride(isValidZone)) track("tz_override_reverted");
        removePreference("tz-override");
        setStored(null);
        return;
      }
      writePreference("tz-override", JSON.stringify(next));
      track("tz_override_set", { tz: next.tz });
      setStored(next);
    },
    [primaryZone],
  );

  return { ...zones, setOverride };
}
