import { API_BASE } from "./config";

const TOKEN_KEY = "desktop-token";

// The session token lives in local storage directly (no in-memory fall-back):
// when storage is unavailable the client simply has no stored credential.
export function readSessionToken(): string | null {
  try {
    return globalThis.localStorage?.getItem(TOKEN_KEY) ?? null;
  } catch {
    return null;
  }
}

export function storeSessionToken(token: string): void {
  try {
    globalThis.localStorage?.setItem(TOKEN_KEY, token);
  } catch {
    // Nothing to fall back to; the session lasts until the page closes via the cookie, if any.
  }
}

export function clearSessionToken(): void {
  try {
    globalThis.localStorage?.removeItem(TOKEN_KEY);
  } catch {
    // Ignored: see storeSessionToken.
  }
}

export const UNAUTHORIZED_EVENT = "app:unauthorized";

function isServicePath(input: unknown): input is string {
  return typeof input === "string" && (input.startsWith("/api") || input.startsWith("/auth"));
}

/** The request wrapper: service paths go to API_BASE with the bearer token; 401 is broadcast. */
export function makeApiFetch(
  nativeFetch: typeof fetch,
  base: string = API_BASE,
  notify: () => void = () => window.dispatchEvent(new Event(UNAUTHORIZED_EVENT)),
): typeof fetch {
  return async (input: RequestInfo | URL, init?: RequestInit) => {
    if (!isServicePath(input)) return nativeFetch(input, init);
    const headers = new Headers(init?.headers);
    const token = readSessionToken();
    if (token) headers.set("Authorization", `Bearer ${token}`);
    const reply = await nativeFetch(base + input, { ...init, headers });
    if (reply.status === 401) notify();
    return reply;
  };
}

let installed = false;

/** Replaces the page's fetch once, before anything issues a request. */
export function installApiFetch(): void {
  if (installed) return;
  installed = true;
  window.fetch = makeApiFetch(window.fetch.bind(window));
}

/** The WebSocket address of a service path, carrying the token (a handshake cannot send headers). */
export function apiSocketUrl(path: string, base: string = API_BASE): string {
  const url = new URL(path, base);
  url.protocol = new URL(base).protocol === "https:" ? "wss:" : "ws:";
  const token = readSessionToken();
  if (token) url.searchParams.set("token", token);
  return url.toString();
}

/**
 * Asks the service for a token that attaches the next sign-in to this user.
 * Gives nothing when signed out (401); throws with the status for other refusals.
 */
export async function requestLinkToken(): Promise<string | undefined> {
  const reply = await fetch("/api/desktop/link-token", { method: "POST" });
  if (reply.status === 401) return undefined;
  if (!reply.ok) throw new Error(String(reply.status));
  const body = (await reply.json()) as { token?: unknown };
  return typeof body.token === "string" ? body.token : undefined;
}

/** Sends a JSON body; the wrapper adds no content type of its own. */
export function jsonInit(method: string, body: unknown): RequestInit {
  return {
    method,
    headers: { "content-type": "application/json" },
    body: JSON.stringify(body),
  };
}
