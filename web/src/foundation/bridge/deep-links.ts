import { deferredStop, register, shellBridge, type StopListening } from "./shell";

// Marks live in session storage so a handled link is not handled again after
// a page reload, while a new launch of the application starts with no marks.
// When session storage is unusable the marks last as long as the page.
const pageMarks = new Set<string>();

function markKey(link: string): string {
  return "link:" + link;
}

function isMarked(link: string): boolean {
  try {
    return sessionStorage.getItem(markKey(link)) !== null || pageMarks.has(link);
  } catch {
    return pageMarks.has(link);
  }
}

function mark(link: string): void {
  pageMarks.add(link);
  try {
    sessionStorage.setItem(markKey(link), "1");
  } catch {
    // The in-page mark still prevents a second delivery.
  }
}

/** Forgets marks kept in memory; for tests that simulate a page reload. */
export function resetDeepLinkMemory(): void {
  pageMarks.clear();
}

/**
 * Delivers links opened with the application's URL scheme, each at most once
 * per page session: the links the application was started with, then those
 * opened while it runs.
 */
export function listenDeepLinks(handle: (links: string[]) => void): StopListening {
  const facility = shellBridge()?.deepLink;
  if (!facility) return () => {};

  const deliver = (links: unknown) => {
    if (listening.isStopped() || !Array.isArray(links)) return;
    const fresh: string[] = [];
    for (const link of links) {
      if (typeof link !== "string" || isMarked(link) || fresh.includes(link)) continue;
      mark(link);
      fresh.push(link);
    }
    if (fresh.length > 0) handle(fresh);
  };

  const listening = deferredStop(register(() => facility.onOpenUrl(deliver)));
  let started: Promise<string[] | null>;
  try {
    started = Promise.resolve(facility.getCurrent());
  } catch {
    started = Promise.resolve(null);
  }
  started.then(
    (links) => {
      if (links && links.length > 0) deliver(links);
    },
    () => {},
  );

  return listening.stop;
}
