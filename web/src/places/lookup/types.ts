/** One entry of an autocomplete answer. */
export interface PlaceSuggestion {
  placeId: string;
  mainText: string;
  secondaryText: string;
}

/** A place the details look-up resolved; kept as received wherever a place is stored. */
export interface ResolvedPlace {
  placeId: string;
  name: string;
  address: string;
  lat: number;
  lng: number;
}

/** The answer of a reverse look-up; empty when nothing was found. */
export interface ReversePlace {
  name?: string;
  address?: string;
}

/** The look-ups the shell hands to the views while maps are available. */
export interface PlaceLookups {
  searchPlaces(text: string): Promise<PlaceSuggestion[]>;
  resolvePlace(placeId: string): Promise<ResolvedPlace>;
  reverseGeocode(lat: number, lng: number): Promise<ReversePlace>;
}
