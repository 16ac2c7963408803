import { shellBridge, type StopListening } from "./shell";

/**
 * Opens an address in the system's default browser. In a plain browser it
 * opens a new tab that cannot reach back into this page.
 */
export async function openExternal(url: string): Promise<void> {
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
