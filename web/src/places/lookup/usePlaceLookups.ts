import { useCallback, useEffect, useMemo, useRef } from "react";
import { readDevBias } from "../../foundation/preferences";
import { makePlaceLookups } from "./lookups";
import type { PlaceLookups } from "./types";

export interface PlaceLookupOptions {
  /** The profile says maps are available. */
  maps: boolean;
  /** The service is a local development one: the developer bias is sent. */
  developerMode: boolean;
}

export interface PlaceLookupHandle {
  /** The look-ups; nothing while maps are unavailable. */
  lookups: PlaceLookups | undefined;
  /** Ends the search session: the next search draws on a fresh token. */
  renewSession(): void;
}

/**
 * The shell's place look-ups with their session token: drawn at start and
 * renewed after each successful details call (and by `renewSession`).
 */
export function usePlaceLookups(o: PlaceLookupOptions): PlaceLookupHandle {
  const token = useRef<string>(crypto.randomUUID());
  const developerMode = o.developerMode;
  const lookups = useMemo(
    () =>
      makePlaceLookups({
        token: () => token.current,
        renew: () => {
          token.current = crypto.randomUUID();
        },
        bias: () => (developerMode ? readDevBias().trim() : ""),
      }),
    [developerMode],
  );
  const renewSession = useCallback(() => {
    token.current = crypto.randomUUID();
  }, []);
  return { lookups: o.maps ? lookups : undefined, renewSession };
}

/** Renews the search session when `open` turns false (the event form closed). */
export function useRenewOnClose(open: boolean, renew: () => void): void {
  const wasOpen = useRef(open);
  useEffect(() => {
    if (wasOpen.current && !open) renew();
    wasOpen.current = open;
  }, [open, renew]);
}
