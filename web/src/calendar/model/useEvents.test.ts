// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { json } from "../../foundation/testReplies";
import { makeEvent } from "./testEvents";
import { useCalendarData, type RangeQuery } from "./useEvents";

interface Pending {
  url: string;
  resolve(r: Response): void;
  reject(e: unknown): void;
}

function controlledFetch() {
  const pending: Pending[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(
      (url: string) =>
        new Promise<Response>((resolve, reject) => pending.push({ url, resolve, reject })),
    ),
  );
  return pending;
}

const query = (start: string): RangeQuery => ({
  enabled: true,
  start,
  days: 7,
  zone: "Asia/Tokyo",
});

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("useCalendarData", () => {
  test("asks for the range in the display zone and drops superseded answers", async () => {
    const pending = controlledFetch();
    const { result, rerender } = renderHook((q: RangeQuery) => useCalendarData(q), {
      initialProps: query("2026-03-02"),
    });
    expect(pending[0].url).toBe("/api/events?start=2026-03-02&days=7&tz=Asia%2FTokyo");
    rerender(query("2026-03-09"));
    await act(async () => {
      pending[1].resolve(json({ events: [makeEvent({ id: "new" })] }));
      pending[0].resolve(json({ events: [makeEvent({ id: "old" })] }));
    });
    expect(result.current.events.map((e) => e.id)).toEqual(["new"]);
    expect(result.current.completions).toEqual([]);
  });

  test("a refused load keeps the list and raises no banner", async () => {
    const pending = controlledFetch();
    const { result } = renderHook(() => useCalendarData(query("2026-03-02")));
    await act(async () => pending[0].resolve(json({ events: [makeEvent({ id: "a" })] })));
    await act(async () => {
      void result.current.reload();
    });
    await act(async () => pending[1].resolve(json({ error: "boom" }, 500)));
    expect(result.current.events.map((e) => e.id)).toEqual(["a"]);
    expect(result.current.offline).toBe(false);
  });

  test("a reload with the same answer keeps the list; after an optimistic change it restores it", async () => {
    const pending = controlledFetch();
    const { result } = renderHook(() => useCalendarData(query("2026-03-02")));
    const answer = { events: [makeEvent({ id: "a" })], completions: [] };
    await act(async () => pending[0].resolve(json(answer)));
    const first = result.current.events;
    await act(async () => {
      void result.current.reload();
    });
    await act(async () => pending[1].resolve(json(answer)));
    expect(result.current.events).toBe(first);

    act(() => result.current.setEvents(() => []));
    await act(async () => {
      void result.current.reload();
    });
    await act(async () => pending[2].resolve(json(answer)));
    expect(result.current.events.map((e) => e.id)).toEqual(["a"]);
  });

  test("a network failure goes offline and retries with a growing wait until a load succeeds", async () => {
    const random = vi.spyOn(Math, "random").mockReturnValue(0);
    const pending = controlledFetch();
    const { result } = renderHook(() => useCalendarData(query("2026-03-02")));
    await act(async () => pending[0].reject(new TypeError("offline")));
    expect(result.current.offline).toBe(true);

    // attempt 0 waits 0.5 s, attempt 1 waits 1 s
    await act(async () => vi.advanceTimersByTime(499));
    expect(pending).toHaveLength(1);
    await act(async () => vi.advanceTimersByTime(1));
    expect(pending).toHaveLength(2);
    await act(async () => pending[1].reject(new TypeError("offline")));
    await act(async () => vi.advanceTimersByTime(999));
    expect(pending).toHaveLength(2);
    await act(async () => vi.advanceTimersByTime(1));
    expect(pending).toHaveLength(3);
    await act(async () => pending[2].resolve(json({ events: [] })));
    expect(result.current.offline).toBe(false);
    await act(async () => vi.advanceTimersByTime(60_000));
    expect(pending).toHaveLength(3);
    random.mockRestore();
  });

  test("coming back online retries at once", async () => {
    const pending = controlledFetch();
    const { result } = renderHook(() => useCalendarData(query("2026-03-02")));
    await act(async () => pending[0].reject(new TypeError("offline")));
    expect(result.current.offline).toBe(true);
    await act(async () => window.dispatchEvent(new Event("online")));
    expect(pending).toHaveLength(2);
  });

  test("the year view and a signed-out shell load nothing", () => {
    const pending = controlledFetch();
    renderHook(() => useCalendarData({ ...query("2026-01-01"), days: 0 }));
    renderHook(() => useCalendarData({ ...query("2026-03-02"), enabled: false }));
    expect(pending).toHaveLength(0);
  });
});
