import { useTranslator } from "../../lang";
import { joinNameAndAddress } from "../locationKinds";
import { useListKeys } from "../../foundation/shell/useListKeys";
import { SuggestionList } from "./SuggestionList";
import type { PlaceLookups, PlaceSuggestion } from "./types";
import { usePlaceSearch } from "./usePlaceSearch";
import "../places.css";

/** The place the form keeps with its location text. */
export interface PickedPlace {
  placeId: string;
  name: string;
  lat: number;
  lng: number;
}

export interface LocationSearchFieldProps {
  value: string;
  lookups: PlaceLookups;
  /** A typed change: the text, with no place attached. */
  onText(text: string): void;
  /** A pick: the location text and the resolved place, or no place when the look-up failed. */
  onPick(location: string, place: PickedPlace | null): void;
}

/** The event form's location input with place suggestions. */
export function LocationSearchField({ value, lookups, onText, onPick }: LocationSearchFieldProps) {
  const t = useTranslator();
  const search = usePlaceSearch(lookups.searchPlaces, true);
  const pick = (s: PlaceSuggestion) => {
    search.clear();
    lookups.resolvePlace(s.placeId).then(
      (p) =>
        onPick(joinNameAndAddress(p.name, p.address), {
          placeId: p.placeId,
          name: p.name,
          lat: p.lat,
          lng: p.lng,
        }),
      () => onPick(s.mainText, null),
    );
  };
  const keys = useListKeys(search.suggestions, (s) => s.placeId, pick, search.clear);
  return (
    <div className="place-combo">
      <input
        type="text"
        className="form-location"
        aria-label={t("form.location")}
        placeholder={t("form.location")}
        value={value}
        autoComplete="off"
        {...keys.inputProps}
        onKeyDown={(e) => void keys.onKeyDown(e)}
        onChange={(e) => {
          const text = e.currentTarget.value;
          onText(text);
          search.onText(text);
        }}
      />
      <SuggestionList suggestions={search.suggestions} onPick={pick} keys={keys} />
    </div>
  );
}
