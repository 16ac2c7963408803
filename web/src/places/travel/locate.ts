import { getCurrentPosition, type Position } from "../../foundation/bridge";

/**
 * The position source for the current-location origin: the host's command in
 * the desktop shell, else the page's geolocation (one reading, a cached one up
 * to a minute old, 10 s time-out), else none.
 */
export function positionSource(inShell: boolean): (() => Promise<Position>) | undefined {
  if (inShell) return getCurrentPosition;
  const geo = typeof navigator === "undefined" ? undefined : navigator.geolocation;
  if (!geo) return undefined;
  return () =>
    new Promise<Position>((resolve, reject) =>
      geo.getCurrentPosition(
        (p) => resolve({ lat: p.coords.latitude, lng: p.coords.longitude }),
        (e) => reject(new Error(e.message)),
        { maximumAge: 60_000, timeout: 10_000 },
      ),
    );
}
