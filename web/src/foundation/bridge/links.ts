import { shellBridge, type StopListening } from "./shell";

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
 * Opens an address in the system's default browser. In a plain browser it
 * opens a new tab that cannot reach back into this page.
 */
export async function openExternal(url: string): Promise<void> {
  if (!isOpenableAddress(url)) return;
  const shell = shellBridge();
  try {
    if (!shell) {
      window.open(url, "_blank", "noopener,noreferrer");
      return;
    }
    await shell.opener?.openUrl(url);
  } catch {
    // Nothing to undo: the page stays where it was.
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
