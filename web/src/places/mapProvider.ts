import { shellBridge } from "../foundation/bridge";

export type MapProvider = "apple" | "google";

export interface MapEnvironment {
  /** The page runs inside the desktop host (its bridge object is present). */
  inDesktopHost: boolean;
  /** The operating system has a native maps app that opens Apple Maps addresses. */
  nativeMaps: boolean;
}

/**
 * The one place that picks the map service for a location link. Inside the
 * desktop host on a system with a maps app, an Apple Maps address hands the
 * place to that app; everywhere else (a plain browser, or a desktop such as
 * Linux with no maps app to hand it to) the Google Maps web map opens in the
 * default browser.
 */
export function mapProviderFor(env: MapEnvironment): MapProvider {
  return env.inDesktopHost && env.nativeMaps ? "apple" : "google";
}

export function currentMapEnvironment(): MapEnvironment {
  const platform = typeof navigator === "undefined" ? "" : navigator.userAgent;
  return { inDesktopHost: shellBridge() !== null, nativeMaps: /Macintosh|Mac OS X/.test(platform) };
}
