// The desktop shell injects one API object into the page before any client
// script runs. In a plain browser it is absent and every facility degrades.
// Each facility may be missing on its own; a missing one turns its feature off.

/** Name of the global under which the desktop shell injects its API object. */
export const SHELL_GLOBAL = "__FERROWIN__";

/** Window event the shell emits after every resize of the page's window. */
export const WINDOW_RESIZED_EVENT = "window:resized";

export type StopListening = () => void;

export interface ShellEvent {
  event: string;
  payload: unknown;
}

export interface ShellWindow {
  /** null asks the window to follow the system appearance. */
  setTheme(theme: "light" | "dark" | null): Promise<void>;
  isFullscreen(): Promise<boolean>;
  startDragging?(): Promise<void>;
  toggleMaximize?(): Promise<void>;
}

export interface ShellUpdate {
  downloadAndInstall(): Promise<void>;
}

/** What the host tells the page about this launch. */
export interface ShellConfig {
  /** The cloud service's address when it was set at launch; null otherwise. */
  apiBase?: string | null;
  /** The side of the window on which the desktop draws the window buttons. */
  windowButtons?: "left" | "right" | "none";
}

export interface ShellApi {
  config?: ShellConfig;
  core?: {
    /** Resolves with the command's result; rejects with the refusal text. */
    invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  };
  notification?: {
    isPermissionGranted(): Promise<boolean>;
    /** "granted" means yes; any other answer means no. */
    requestPermission(): Promise<string>;
    sendNotification(options: { title: string; body?: string; tag?: string }): void | Promise<void>;
  };
  window?: {
    getCurrentWindow(): ShellWindow;
  };
  event?: {
    listen(event: string, handler: (event: ShellEvent) => void): Promise<StopListening>;
  };
  updater?: {
    check(): Promise<ShellUpdate | null>;
  };
  process?: {
    relaunch(): Promise<void>;
  };
  opener?: {
    openUrl(url: string): Promise<void>;
  };
  globalShortcut?: {
    /** Whether the desktop granted the system-wide shortcut; "pending" until it answers. */
    state(): Promise<"granted" | "unavailable" | "pending">;
  };
  deepLink?: {
    /** The links the application was started with. */
    getCurrent(): Promise<string[] | null>;
    /** Links opened while the application runs; each event carries a list. */
    onOpenUrl(handler: (urls: string[]) => void): Promise<StopListening>;
  };
}

/** The shell's API object, or null in a plain browser. */
export function shellBridge(): ShellApi | null {
  const candidate = (globalThis as Record<string, unknown>)[SHELL_GLOBAL];
  return typeof candidate === "object" && candidate !== null ? (candidate as ShellApi) : null;
}

/** Refusals cross the command channel as plain strings; other failures are errors. */
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

const FALLBACK_TEXTS = new Set(["unsupported", "unbundled", "unavailable"]);
const UNKNOWN_COMMAND = /^Command .+ not found$/s;

/**
 * True when the native path cannot serve on this machine: the shell's own
 * notification facility may then stand in for the host's commands.
 */
export function isFallbackError(error: unknown): boolean {
  const text = errorText(error);
  return FALLBACK_TEXTS.has(text) || UNKNOWN_COMMAND.test(text);
}

/** Invokes a host command; a shell without a command channel refuses as "unsupported". */
export function invokeCommand(
  shell: ShellApi,
  command: string,
  args?: Record<string, unknown>,
): Promise<unknown> {
  if (!shell.core) return Promise.reject(new Error("unsupported"));
  try {
    return shell.core.invoke(command, args);
  } catch (error) {
    return Promise.reject(error instanceof Error ? error : new Error(errorText(error)));
  }
}

/**
 * Wraps a listening registration that completes asynchronously. A stop that
 * comes before the registration completes ends the listening as soon as it
 * does, so no listener outlives its stop.
 */
export function deferredStop(registration: Promise<StopListening>): {
  stop: StopListening;
  isStopped: () => boolean;
} {
  let stopped = false;
  let unlisten: StopListening | null = null;
  const end = (fn: StopListening) => {
    try {
      fn();
    } catch {
      // The listening is gone either way.
    }
  };
  registration.then(
    (fn) => {
      if (stopped) end(fn);
      else unlisten = fn;
    },
    () => {},
  );
  return {
    stop: () => {
      if (stopped) return;
      stopped = true;
      if (unlisten) end(unlisten);
      unlisten = null;
    },
    isStopped: () => stopped,
  };
}

/** Starts a registration, turning a synchronous throw into a failed one. */
export function register(start: () => Promise<StopListening>): Promise<StopListening> {
  try {
    return Promise.resolve(start());
  } catch (error) {
    return Promise.reject(error instanceof Error ? error : new Error(errorText(error)));
  }
}
