import { retryDelay } from "../../calendar/model/backoff";
import { apiSocketUrl } from "../transport";

export interface LiveSyncHandlers {
  /** Something changed for this user. */
  onChange(): void;
  /** A socket opened after a lost one: what was missed must be reloaded. */
  onReconnected(): void;
  /** The task service refused a task the client sent for creation. */
  onTaskCreateFailed(pendingId: string): void;
}

export interface LiveSyncEnv {
  openSocket(url: string): WebSocket;
  random(): number;
  target: Pick<Window, "addEventListener" | "removeEventListener">;
  doc: Pick<Document, "addEventListener" | "removeEventListener" | "visibilityState">;
}

const defaultEnv = (): LiveSyncEnv => ({
  openSocket: (url) => new WebSocket(url),
  random: Math.random,
  target: window,
  doc: document,
});

type Frame = { kind: "taskCreateFailed"; pendingId: string } | { kind: "change" };

/** Reads one text frame; anything that is not the task refusal counts as a change notice. */
export function parseFrame(data: unknown): Frame {
  try {
    const msg = JSON.parse(String(data)) as { type?: unknown; pendingId?: unknown };
    if (msg && msg.type === "task-create-failed") {
      return {
        kind: "taskCreateFailed",
        pendingId: typeof msg.pendingId === "string" ? msg.pendingId : "",
      };
    }
  } catch {
    // Not JSON: still a change notice.
  }
  return { kind: "change" };
}

/**
 * Keeps one socket to the service open while signed in, reconnecting with a
 * jittered back-off. Returns the function that stops it for good.
 */
export function connectLiveSync(
  handlers: LiveSyncHandlers,
  env: LiveSyncEnv = defaultEnv(),
): () => void {
  let attempt = 0;
  let reconnecting = false;
  let stopped = false;
  let socket: WebSocket | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const open = () => {
    timer = undefined;
    const ws = env.openSocket(apiSocketUrl("/api/ws"));
    socket = ws;
    ws.onopen = () => {
      attempt = 0;
      if (reconnecting) {
        reconnecting = false;
        handlers.onReconnected();
      }
    };
    ws.onmessage = (e: MessageEvent) => {
      const frame = parseFrame(e.data);
      if (frame.kind === "taskCreateFailed") handlers.onTaskCreateFailed(frame.pendingId);
      else handlers.onChange();
    };
    ws.onerror = () => ws.close();
    ws.onclose = () => {
      if (stopped || socket !== ws) return;
      reconnecting = true;
      attempt += 1;
      timer = setTimeout(open, retryDelay(attempt, env.random));
    };
  };

  const recover = () => {
    if (stopped) return;
    const state = socket?.readyState;
    if (state === WebSocket.OPEN || state === WebSocket.CONNECTING) return;
    clearTimeout(timer);
    attempt = 0;
    open();
  };
  // The network coming back reconnects even in a hidden window, so changes keep arriving.
  const onOnline = () => recover();
  const onVisibility = () => {
    if (env.doc.visibilityState === "visible") recover();
  };

  env.target.addEventListener("online", onOnline);
  env.doc.addEventListener("visibilitychange", onVisibility);
  open();

  return () => {
    stopped = true;
    clearTimeout(timer);
    env.target.removeEventListener("online", onOnline);
    env.doc.removeEventListener("visibilitychange", onVisibility);
    socket?.close();
    socket = null;
  };
}
