import { errorText, shellBridge, type StopListening } from "./shell";

// The schemes the host's opener accepts. Anything else (javascript:, file:,
// data:) is refused here as well, so a crafted link in event data cannot run
// script or reach local files in a plain browser either.
const OPENABLE_SCHEMES = new Set(["http:", "https:", "mailto:", "tel:"]);

export function isOpenableAddress(url: string): boolean {
  try {
    return OPENABLE_SCHEMES.has(new URL(url).protocol);
  } catch {
    return false;
  }
}

/**
 * Window event sent when the desktop could not open an address (no default
 * browser, or its launch failed); the page then shows the address so the user
 * can open it by hand. The host's own link routing sends it too.
 */
export const OPEN_FAILED_EVENT = "ferrowin:open-failed";

export interface OpenFailure {
  url: string;
  reason: string;
}

function reportOpenFailure(url: string, reason: string) {
  window.dispatchEvent(
    new CustomEvent<OpenFailure>(OPEN_FAILED_EVENT, { detail: { url, reason } }),
  );
}

/** Calls `handler` with each address the desktop could not open. */
export function onOpenFailed(handler: (failure: OpenFailure) => void): StopListening {
  const listener = (event: Event) => {
    const detail = (event as CustomEvent<unknown>).detail as Partial<OpenFailure> | null;
    if (!detail || typeof detail.url !== "string" || !isOpenableAddress(detail.url)) return;
    handler({ url: detail.url, reason: typeof detail.reason === "string" ? detail.reason : "" });
  };
  window.addEventListener(OPEN_FAILED_EVENT, listener);
  return () => window.removeEventListener(OPEN_FAILED_EVENT, listener);
}

/**
 * Opens an address in the system's default browser. In a plain browser it
 * opens a new tab that cannot reach back into this page. Inside the shell, a
 * failure is never silent: it is reported with OPEN_FAILED_EVENT, and the
 * result says whether the address was handed over.
 */
export async function openExternal(url: string): Promise<boolean> {
  if (!isOpenableAddress(url)) return false;
  const shell = shellBridge();
  if (!shell) {
    window.open(url, "_blank", "noopener,noreferrer");
    return true;
  }
  if (!shell.opener) {
    reportOpenFailure(url, "unsupported");
    return false;
  }
  try {
    await shell.opener.openUrl(url);
    return true;
  } catch (error) {
    reportOpenFailure(url, errorText(error));
    return false;
  }
}

function linkOf(event: Event): HTMLAnchorElement | null {
  for (const node of event.composedPath()) {
    if (node instanceof HTMLAnchorElement) return node;
  }
  return null;
}

/**
 * Inside the desktop shell, sends links that would open a new window, and
 * every call of `window.open`, to the system browser instead. The returned
 * function removes the routing and restores the page's own `window.open`.
 */
export function routeExternalLinks(): StopListening {
  if (!shellBridge()) return () => {};

  const onClick = (event: MouseEvent) => {
    if (event.defaultPrevented) return;
    const link = linkOf(event);
    if (!link || link.target !== "_blank" || !link.getAttribute("href")) return;
    event.preventDefault();
    void openExternal(link.href);
  };
  document.addEventListener("click", onClick);

  const pageOpen = window.open;
  window.open = (url?: string | URL) => {
    if (url !== undefined && url !== null && String(url) !== "") void openExternal(String(url));
    return null;
  };

  let stopped = false;
  return () => {
    if (stopped) return;
    stopped = true;
    document.removeEventListener("click", onClick);
    window.open = pageOpen;
  };
}
