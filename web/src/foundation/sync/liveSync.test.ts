// @vitest-environment jsdom
import { renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { json } from "../testReplies";
import { connectLiveSync, parseFrame, type LiveSyncEnv } from "./liveSync";
import { maybeSync, POLL_INTERVAL_MS, requestSync, resetSyncGateForTests } from "./syncRequest";
import { useLiveSync } from "./useLiveSync";

class FakeSocket {
  readyState: number = WebSocket.CONNECTING;
  onopen: (() => void) | null = null;
  onmessage: ((e: { data: unknown }) => void) | null = null;
  onerror: (() => void) | null = null;
  onclose: (() => void) | null = null;
  constructor(readonly url: string) {}
  open() {
    this.readyState = WebSocket.OPEN;
    this.onopen?.();
  }
  close() {
    if (this.readyState === WebSocket.CLOSED) return;
    this.readyState = WebSocket.CLOSED;
    this.onclose?.();
  }
}

/** A document whose visibility the test sets. */
class FakeDocument extends EventTarget {
  visibilityState: DocumentVisibilityState = "visible";
  show(state: DocumentVisibilityState) {
    this.visibilityState = state;
    this.dispatchEvent(new Event("visibilitychange"));
  }
}

function setup(random = () => 0, doc: LiveSyncEnv["doc"] = document) {
  const sockets: FakeSocket[] = [];
  const env: LiveSyncEnv = {
    openSocket: (url) => {
      const s = new FakeSocket(url);
      sockets.push(s);
      return s as unknown as WebSocket;
    },
    random,
    target: window,
    doc,
  };
  const handlers = { onChange: vi.fn(), onReconnected: vi.fn(), onTaskCreateFailed: vi.fn() };
  const stop = connectLiveSync(handlers, env);
  return { sockets, handlers, stop };
}

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.setItem("desktop-token", "tok");
});
afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
});

test.each([
  [
    '{"type":"task-create-failed","pendingId":"pending-1"}',
    { kind: "taskCreateFailed", pendingId: "pending-1" },
  ],
  ['{"type":"task-create-failed"}', { kind: "taskCreateFailed", pendingId: "" }],
  ['{"type":"changed"}', { kind: "change" }],
  ["not json", { kind: "change" }],
  ["null", { kind: "change" }],
])("frame %s", (data, frame) => {
  expect(parseFrame(data)).toEqual(frame);
});

describe("connectLiveSync", () => {
  test("the socket carries the token and messages reach their handlers", () => {
    const { sockets, handlers, stop } = setup();
    expect(sockets[0].url).toMatch(/\/api\/ws\?token=tok$/);
    sockets[0].open();
    sockets[0].onmessage?.({ data: '{"type":"changed"}' });
    sockets[0].onmessage?.({ data: '{"type":"task-create-failed","pendingId":"p"}' });
    expect(handlers.onChange).toHaveBeenCalledOnce();
    expect(handlers.onTaskCreateFailed).toHaveBeenCalledWith("p");
    expect(handlers.onReconnected).not.toHaveBeenCalled();
    stop();
  });

  test.each([
    [() => 0, [1_000, 2_000, 4_000, 8_000, 15_000, 15_000]],
    [() => 0.999999, [2_000, 4_000, 8_000, 16_000, 30_000, 30_000]],
  ])("reconnections back off within their ranges", (random, waits) => {
    const { sockets, stop } = setup(random);
    for (const [i, wait] of waits.entries()) {
      sockets[i].close();
      vi.advanceTimersByTime(wait - 2);
      expect(sockets).toHaveLength(i + 1);
      vi.advanceTimersByTime(2);
      expect(sockets).toHaveLength(i + 2);
    }
    stop();
  });

  test("a successful reconnection resets the count and reloads", () => {
    const { sockets, handlers, stop } = setup();
    sockets[0].open();
    sockets[0].close();
    vi.advanceTimersByTime(1_000);
    sockets[1].open();
    expect(handlers.onReconnected).toHaveBeenCalledOnce();
    sockets[1].close();
    vi.advanceTimersByTime(1_000);
    expect(sockets).toHaveLength(3);
    stop();
  });

  test("coming back online reconnects at once, and only without a live socket", () => {
    const { sockets, stop } = setup();
    window.dispatchEvent(new Event("online"));
    expect(sockets).toHaveLength(1);
    sockets[0].close();
    window.dispatchEvent(new Event("online"));
    expect(sockets).toHaveLength(2);
    vi.advanceTimersByTime(60_000);
    expect(sockets).toHaveLength(2);
    stop();
  });

  test("the network coming back reconnects at once even while the window is hidden", () => {
    const doc = new FakeDocument();
    doc.visibilityState = "hidden";
    const { sockets, handlers, stop } = setup(() => 0, doc);
    sockets[0].open();
    sockets[0].close();
    window.dispatchEvent(new Event("online"));
    expect(sockets).toHaveLength(2);
    sockets[1].open();
    expect(handlers.onReconnected).toHaveBeenCalledOnce();
    stop();
  });

  test("the window coming into view reconnects; going out of view does not", () => {
    const doc = new FakeDocument();
    const { sockets, stop } = setup(() => 0, doc);
    sockets[0].close();
    doc.show("hidden");
    expect(sockets).toHaveLength(1);
    doc.show("visible");
    expect(sockets).toHaveLength(2);
    stop();
  });

  test("stopping closes the socket and never reconnects", () => {
    const { sockets, stop } = setup();
    sockets[0].open();
    stop();
    vi.advanceTimersByTime(60_000);
    window.dispatchEvent(new Event("online"));
    expect(sockets).toHaveLength(1);
  });
});

test("the sync gate lets one request through per minute", () => {
  resetSyncGateForTests();
  vi.stubGlobal(
    "fetch",
    vi.fn(async () => new Response("{}")),
  );
  let now = 1_000_000;
  const deps = {
    reloadEvents: vi.fn(),
    refreshProfile: vi.fn(),
    onSynced: vi.fn(),
    now: () => now,
  };
  expect(maybeSync(deps, true)).toBe(true);
  now += 30_000;
  expect(maybeSync(deps, true)).toBe(false);
  now += 90_000;
  expect(maybeSync(deps, false)).toBe(false);
  expect(maybeSync(deps, true)).toBe(true);
  vi.unstubAllGlobals();
});

describe("sync request", () => {
  function deps() {
    return { reloadEvents: vi.fn(), refreshProfile: vi.fn(), onSynced: vi.fn(), now: () => 42 };
  }
  afterEach(() => vi.unstubAllGlobals());

  test.each([
    [200, true],
    [500, false],
    [401, false],
  ])("status %i: sync signal %s, reloads in every case", async (status, signalled) => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => json({}, status)),
    );
    const d = deps();
    await requestSync(d);
    expect(d.onSynced.mock.calls).toEqual(signalled ? [[42]] : []);
    expect(d.reloadEvents).toHaveBeenCalledOnce();
    expect(d.refreshProfile).toHaveBeenCalledOnce();
  });

  test("a network failure reloads nothing", async () => {
    vi.stubGlobal("fetch", vi.fn().mockRejectedValue(new TypeError("offline")));
    const d = deps();
    await requestSync(d);
    expect(d.reloadEvents).not.toHaveBeenCalled();
    expect(d.onSynced).not.toHaveBeenCalled();
  });
});

describe("polling", () => {
  afterEach(() => vi.unstubAllGlobals());

  test.each([
    [true, 1],
    [false, 3],
  ])("push %s: %i sync requests over ten idle minutes", async (push, requests) => {
    resetSyncGateForTests();
    vi.setSystemTime(new Date("2026-03-02T09:00:00Z"));
    vi.stubGlobal(
      "WebSocket",
      class extends FakeSocket {
        static CONNECTING = 0;
        static OPEN = 1;
        static CLOSED = 3;
      },
    );
    const fetchMock = vi.fn((path: string) => Promise.resolve(json({ path })));
    vi.stubGlobal("fetch", fetchMock);
    const { unmount } = renderHook(() =>
      useLiveSync(true, push, {
        reloadEvents: vi.fn(),
        reloadAnnotations: vi.fn(),
        reloadTasksIfRequested: vi.fn(),
        refreshProfile: vi.fn(),
        onSyncSignal: vi.fn(),
        onTaskCreateFailed: vi.fn(),
      }),
    );
    await vi.advanceTimersByTimeAsync(2 * POLL_INTERVAL_MS);
    const syncs = fetchMock.mock.calls.filter(([path]) => path === "/api/sync");
    expect(syncs).toHaveLength(requests);
    unmount();
  });
});
