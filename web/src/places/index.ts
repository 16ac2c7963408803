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
