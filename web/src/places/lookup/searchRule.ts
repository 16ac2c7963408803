import { isLinkLike } from "../locationKinds";

/** Quiet time after the last keystroke before a search is sent. */
export const SEARCH_DELAY_MS = 250;
/** Shortest trimmed text that is searched. */
export const MIN_SEARCH_LENGTH = 3;

/**
 * Whether typed text is searched: at least three characters once trimmed, and
 * (in the event form) not a link, since a typed call link is no place.
 */
export function shouldSearch(text: string, skipLinks: boolean): boolean {
  if (text.trim().length < MIN_SEARCH_LENGTH) return false;
  return !(skipLinks && isLinkLike(text));
}
