// Finding events: the palette's search section and going to a found event.
export { EventResult, EventsHeading } from "./EventResult";
export type { PaletteEventSearch } from "./types";
export { useEventSearch, SEARCH_PAUSE_MS } from "./useEventSearch";
export { useFindEvents } from "./useFindEvents";
