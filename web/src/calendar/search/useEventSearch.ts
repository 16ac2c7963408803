import { useEffect, useState } from "react";
import type { CalendarEvent } from "../model";
import type { Zone } from "../time";
import { requestSearch } from "./searchRequest";

/** How long typing must pause before the service is asked. */
export const SEARCH_PAUSE_MS = 150;

export interface EventSearchState {
  /** The query the events answer; a newer one may be on its way. */
  query: string;
  events: readonly CalendarEvent[];
  pending: boolean;
  failed: boolean;
}

const IDLE: EventSearchState = { query: "", events: [], pending: false, failed: false };

/**
 * Events matching the query, asked for once typing pauses. An answer to an
 * older query never replaces a newer one: each change aborts the request
 * before it.
 */
export function useEventSearch(
  query: string,
  enabled: boolean,
  zone: Zone,
  includeHidden: boolean,
): EventSearchState {
  const [state, setState] = useState<EventSearchState>(IDLE);
  const q = query.trim();
  const active = enabled && q !== "";

  useEffect(() => {
    if (!active) return;
    const abort = new AbortController();
    const timer = setTimeout(() => {
      setState((s) => ({ ...s, pending: true }));
      void requestSearch(q, zone, includeHidden, abort.signal).then((outcome) => {
        if (abort.signal.aborted) return;
        setState(
          outcome.ok
            ? { query: q, events: outcome.events, pending: false, failed: false }
            : { query: q, events: [], pending: false, failed: true },
        );
      });
    }, SEARCH_PAUSE_MS);
    return () => {
      clearTimeout(timer);
      abort.abort();
    };
  }, [active, q, zone, includeHidden]);

  if (!active) return IDLE;
  // Until the first answer for this query arrives the section says it is searching.
  return state.query === q ? state : { ...state, pending: true };
}
