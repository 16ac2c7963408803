import { useEffect, useState, useSyncExternalStore } from "react";
import type { ToastMessage } from "../foundation/shell/toast";
import type { Translate } from "../foundation/shell/translate";
import { undoImport } from "./calendarFiles";

/** The last import of this window, while undoing it is still offered. */
export interface ImportUndoOffer {
  importId: string;
}

/**
 * "Undo import" stays offered after the import's dialog is closed, until the
 * next change this window makes: undoing an import after later edits would
 * take away what those edits built on.
 */
export class ImportUndo {
  private offer: ImportUndoOffer | null = null;
  private readonly listeners = new Set<() => void>();

  readonly current = (): ImportUndoOffer | null => this.offer;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  offerUndo(offer: ImportUndoOffer): void {
    this.set(offer);
  }

  withdraw(): void {
    if (this.offer) this.set(null);
  }

  /** Takes the offer (once) and undoes the import; false when nothing was offered. */
  async undo(): Promise<boolean> {
    const offer = this.offer;
    if (!offer) return false;
    this.set(null);
    await undoImport(offer.importId);
    return true;
  }

  private set(offer: ImportUndoOffer | null): void {
    this.offer = offer;
    for (const listener of this.listeners) listener();
  }
}

/** Requests that change nothing the user made, though not sent as GET. */
const NOT_CHANGES: readonly RegExp[] = [
  /^\/api\/sync(\?|$)/,
  /^\/api\/quickadd(\?|$)/,
  /^\/api\/travel(\?|\/|$)/,
  /^\/api\/calendars\/[^/]+\/import\?(.*&)?preview=1(&|$)/,
];

/** Whether an answered request changed the user's data. */
export function isChange(method: string, path: string, ok: boolean): boolean {
  if (!ok || method === "GET" || method === "HEAD" || method === "OPTIONS") return false;
  if (!path.startsWith("/api/")) return false;
  return !NOT_CHANGES.some((re) => re.test(path));
}

function requestOf(input: RequestInfo | URL, init?: RequestInit): [string, string] {
  const method = (init?.method ?? (input instanceof Request ? input.method : "GET")).toUpperCase();
  if (typeof input === "string") return [method, input];
  const url = input instanceof URL ? input : new URL(input.url);
  return [method, url.pathname + url.search];
}

/**
 * The window's undo offer, withdrawn by the next change any part of the window
 * makes (seen on the page's requests, so no feature has to report its writes).
 */
export function useImportUndo(): [ImportUndo, ImportUndoOffer | null] {
  const [store] = useState(() => new ImportUndo());
  useEffect(() => {
    const previous = window.fetch;
    const watching: typeof fetch = async (input, init) => {
      const reply = await previous(input, init);
      const [method, path] = requestOf(input, init);
      // Withdrawn before the caller sees the answer: an import offers its own
      // undo only after this.
      if (isChange(method, path, reply.ok)) store.withdraw();
      return reply;
    };
    window.fetch = watching;
    return () => {
      if (window.fetch === watching) window.fetch = previous;
    };
  }, [store]);
  const offer = useSyncExternalStore(store.subscribe, store.current);
  return [store, offer];
}

/** Undoes the offered import, says so, and lets the shell reload. */
export async function runImportUndo(
  store: ImportUndo,
  p: { onChanged(): void; showToast(message: string | ToastMessage): void; t: Translate },
): Promise<void> {
  try {
    if (!(await store.undo())) return;
    p.showToast(p.t("files.undone"));
    p.onChanged();
  } catch (e) {
    p.showToast(p.t("err.import", (e as Error).message));
  }
}
