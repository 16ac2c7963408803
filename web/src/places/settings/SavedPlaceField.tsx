import { useState } from "react";
import { useTranslator } from "../../lang";
import { placeMapsLink } from "../locationKinds";
import { useListKeys } from "../../foundation/shell/useListKeys";
import { SuggestionList } from "../lookup/SuggestionList";
import type { PlaceSuggestion, ResolvedPlace } from "../lookup/types";
import { usePlaceSearch } from "../lookup/usePlaceSearch";
import type { StoredPlace } from "./TravelSettingsSection";
import "../places.css";

export interface SavedPlaceFieldProps {
  /** "Home" or "Work" in the user's language. */
  label: string;
  value: StoredPlace | undefined;
  /** A picked place, or nothing when the place is removed. */
  onChange(place: ResolvedPlace | undefined): void;
  searchPlaces?(text: string): Promise<PlaceSuggestion[]>;
  resolvePlace?(placeId: string): Promise<ResolvedPlace>;
}

/**
 * Home or Work: a search field while unset; once set, the place as a map link
 * with a remove button and its address on a second line.
 */
export function SavedPlaceField(p: SavedPlaceFieldProps) {
  const t = useTranslator();
  const [text, setText] = useState("");
  const search = usePlaceSearch(p.searchPlaces);
  const pick = (s: PlaceSuggestion) => {
    search.clear();
    setText("");
    p.resolvePlace?.(s.placeId).then(
      (place) => p.onChange(place),
      () => undefined,
    );
  };
  const keys = useListKeys(search.suggestions, (s) => s.placeId, pick, search.clear);
  const { searchPlaces, resolvePlace } = p;
  if (!searchPlaces || !resolvePlace) return null;

  if (p.value) {
    const place = p.value;
    const shown = place.name || place.address || "";
    return (
      <div className="saved-place stacked">
        <div className="saved-place-line">
          <a
            className="saved-place-name"
            href={placeMapsLink(shown, place.placeId ?? "")}
            target="_blank"
            rel="noreferrer"
            title={t("place.openMaps")}
          >
            {shown}
          </a>
          <button
            type="button"
            className="saved-place-clear"
            aria-label={t("place.remove", p.label)}
            onClick={() => p.onChange(undefined)}
          >
            ×
          </button>
        </div>
        {place.address && place.address !== shown && (
          <div className="saved-place-addr" title={place.address}>
            {place.address}
          </div>
        )}
      </div>
    );
  }

  return (
    <div className="saved-place place-combo">
      <input
        type="text"
        className="ghost-input"
        placeholder={t("place.add", p.label)}
        aria-label={p.label}
        value={text}
        autoComplete="off"
        {...keys.inputProps}
        onKeyDown={(e) => void keys.onKeyDown(e)}
        onChange={(e) => {
          setText(e.currentTarget.value);
          search.onText(e.currentTarget.value);
        }}
      />
      <SuggestionList suggestions={search.suggestions} onPick={pick} keys={keys} />
    </div>
  );
}
