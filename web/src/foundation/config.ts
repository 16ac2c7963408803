import { shellBridge } from "./bridge/shell";

// Where the cloud service lives. Inside the desktop shell, the host may hand
// the page an address chosen at launch (`make run` passes the one it started
// the local service on); that wins. A build can pin the address with
// VITE_API_BASE. Without either, a page served over http(s) talks to its own
// origin: the local service
// serves the built client itself (make run without a display, the end-to-end
// tests), so the page and the API share one origin and the web sign-in's
// session cookie applies. Inside the desktop shell the page comes from the
// app's own scheme, so the local service's default address is used.
const DEFAULT_API_BASE = "http://127.0.0.1:8787";

/**
 * The page hands its session token to this address: plain http only to this
 * machine, https anywhere.
 */
export function isAcceptableApiBase(base: string): boolean {
  let url: URL;
  try {
    url = new URL(base);
  } catch {
    return false;
  }
  if (url.username || url.password || url.search || url.hash) return false;
  if (url.protocol === "https:") return true;
  return url.protocol === "http:" && ["localhost", "127.0.0.1", "[::1]"].includes(url.hostname);
}

export function resolveApiBase(
  configured: string | undefined,
  page: { protocol: string; origin: string } | undefined,
  launched?: string | null,
): string {
  const fromHost = launched?.trim().replace(/\/+$/, "");
  if (fromHost && isAcceptableApiBase(fromHost)) return fromHost;
  const pinned = configured?.trim().replace(/\/+$/, "");
  if (pinned) return pinned;
  if (page && (page.protocol === "http:" || page.protocol === "https:")) return page.origin;
  return DEFAULT_API_BASE;
}

export const API_BASE = resolveApiBase(
  import.meta.env.VITE_API_BASE as string | undefined,
  typeof window === "undefined" ? undefined : window.location,
  shellBridge()?.config?.apiBase,
);

/** The URL scheme the desktop host is registered under; sign-in results come back on it. */
export const APP_SCHEME = "ferrowin";

/** Developer mode: a service on localhost over plain HTTP. */
export const DEVELOPER_MODE = API_BASE.startsWith("http://localhost");
