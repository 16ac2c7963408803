import { useTranslator } from "../../lang";
import type { PlaceLookups, ResolvedPlace } from "../lookup/types";
import { BUFFER_MINUTES, MODE_KEYS, TRAVEL_MODES, type TravelMode } from "../travel/modes";
import { SavedPlaceField } from "./SavedPlaceField";

/** A saved place as the settings record holds it; older records may lack fields. */
export interface StoredPlace {
  placeId?: string;
  name?: string;
  address?: string;
  lat?: number;
  lng?: number;
}

export interface SavedPlaces {
  home?: StoredPlace;
  work?: StoredPlace;
}

export interface TravelSettingsValue {
  defaultTravelMode: TravelMode | string;
  defaultTravelBufferMinutes: number;
  savedPlaces: SavedPlaces;
}

export interface TravelSettingsSectionProps {
  value: TravelSettingsValue;
  /** Whether the "Travel time" switch is on; the section is hidden otherwise. */
  premiumTravel: boolean;
  /** The primary zone in effect (not a display-zone override). */
  primaryZone: string;
  /** Present while maps are available. */
  lookups?: PlaceLookups;
  onChange(change: Partial<TravelSettingsValue>): void;
}

/** Removes one saved place: the member is left out, never set to null. */
export function withSavedPlace(
  saved: SavedPlaces,
  which: "home" | "work",
  place: ResolvedPlace | undefined,
): SavedPlaces {
  const next: SavedPlaces = { ...saved };
  if (place) next[which] = place;
  else delete next[which];
  return next;
}

/** Travel defaults of the settings dialog: mode, buffer, and Home and Work. */
export function TravelSettingsSection(p: TravelSettingsSectionProps) {
  const t = useTranslator();
  if (!p.premiumTravel) return null;
  const { value } = p;
  return (
    <section className="settings-group travel-settings">
      <h3>{t("settings.travel.title")}</h3>
      <p className="settings-caption">{t("settings.travel.caption")}</p>
      {p.primaryZone === "Asia/Seoul" && (
        <p className="settings-hint">{t("settings.travel.koreaHint")}</p>
      )}
      <label className="settings-row">
        <span>{t("settings.travel.mode")}</span>
        <select
          value={value.defaultTravelMode}
          onChange={(e) => p.onChange({ defaultTravelMode: e.currentTarget.value as TravelMode })}
        >
          {TRAVEL_MODES.map((m) => (
            <option key={m} value={m}>
              {t(MODE_KEYS[m])}
            </option>
          ))}
        </select>
      </label>
      <label className="settings-row">
        <span>{t("settings.travel.buffer")}</span>
        <select
          value={value.defaultTravelBufferMinutes}
          onChange={(e) =>
            p.onChange({ defaultTravelBufferMinutes: Number(e.currentTarget.value) })
          }
        >
          {BUFFER_MINUTES.map((n) => (
            <option key={n} value={n}>
              {t("settings.duration.min", n)}
            </option>
          ))}
        </select>
      </label>
      {p.lookups &&
        (["home", "work"] as const).map((which) => (
          <div className="settings-row" key={which}>
            <span>{t(which === "home" ? "settings.travel.home" : "settings.travel.work")}</span>
            <SavedPlaceField
              label={t(which === "home" ? "settings.travel.home" : "settings.travel.work")}
              value={value.savedPlaces[which]}
              searchPlaces={p.lookups?.searchPlaces}
              resolvePlace={p.lookups?.resolvePlace}
              onChange={(place) =>
                p.onChange({ savedPlaces: withSavedPlace(value.savedPlaces, which, place) })
              }
            />
          </div>
        ))}
    </section>
  );
}
