// Where the cloud service lives. A build can pin it with VITE_API_BASE. Without
// that, a page served over http(s) talks to its own origin: the local service
// serves the built client itself (make run without a display, the end-to-end
// tests), so the page and the API share one origin and the web sign-in's
// session cookie applies. Inside the desktop shell the page comes from the
// app's own scheme, so the local service's default address is used.
const DEFAULT_API_BASE = "http://127.0.0.1:8787";

export function resolveApiBase(
  configured: string | undefined,
  page: { protocol: string; origin: string } | undefined,
): string {
  const pinned = configured?.trim().replace(/\/+$/, "");
  if (pinned) return pinned;
  if (page && (page.protocol === "http:" || page.protocol === "https:")) return page.origin;
  return DEFAULT_API_BASE;
}

export const API_BASE = resolveApiBase(
  import.meta.env.VITE_API_BASE as string | undefined,
  typeof window === "undefined" ? undefined : window.location,
);

/** The URL scheme the desktop host is registered under; sign-in results come back on it. */
export const APP_SCHEME = "ferrowin";

/** Developer mode: a service on localhost over plain HTTP. */
export const DEVELOPER_MODE = API_BASE.startsWith("http://localhost");
