export {
  classifyLocation,
  isLinkLike,
  isVirtualLocation,
  joinNameAndAddress,
  locationLabel,
  mapLinkFor,
  placeMapsLink,
  shortPlaceLabel,
  stripNamePrefix,
  travelEligible,
  type LocationKind,
} from "./locationKinds";
export {
  currentMapEnvironment,
  mapProviderFor,
  type MapEnvironment,
  type MapProvider,
} from "./mapProvider";
export { CONFERENCING_HOSTS, MEET_HOST, TEAMS_HOST, ZOOM_HOST } from "./hosts";
export { LocationSearchField, type PickedPlace } from "./lookup/LocationSearchField";
export type { PlaceLookups, PlaceSuggestion, ResolvedPlace, ReversePlace } from "./lookup/types";
export { usePlaceLookups, useRenewOnClose } from "./lookup/usePlaceLookups";
export { useLeaveNudges } from "./nudges/useLeaveNudges";
export { positionSource } from "./travel/locate";
export { useTravelSlot, type TravelSlot } from "./travel/useTravelSlot";
export { SavedPlaceField } from "./settings/SavedPlaceField";
export { TravelSettingsSection, withSavedPlace } from "./settings/TravelSettingsSection";
