// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { json } from "../foundation/testReplies";
import { EMPTY_TASK_DATA, useTasks as useTaskData } from "./useTasks";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function serveTasks(lastSyncedAt: () => number | null) {
  const fetchMock = vi.fn((path: string) =>
    Promise.resolve(json({ ...EMPTY_TASK_DATA, lastSyncedAt: lastSyncedAt(), path })),
  );
  vi.stubGlobal("fetch", fetchMock);
  return () => fetchMock.mock.calls.filter(([path]) => path === "/api/tasks").length;
}

describe("first provider sync", () => {
  test("looks again every 5 s, at most 24 times, and starts counting anew when the rail reopens", async () => {
    const loads = serveTasks(() => null);
    const { rerender, unmount } = renderHook(({ open }) => useTaskData(true, open, true), {
      initialProps: { open: true },
    });
    await act(() => vi.advanceTimersByTimeAsync(5_000 * 30));
    expect(loads()).toBe(1 + 24);

    rerender({ open: false });
    rerender({ open: true });
    await act(() => vi.advanceTimersByTimeAsync(5_000 * 30));
    expect(loads()).toBe(2 * (1 + 24));
    unmount();
  });

  test("stops once the data carries a sync time", async () => {
    let synced: number | null = null;
    const loads = serveTasks(() => synced);
    const { unmount } = renderHook(() => useTaskData(true, true, true));
    await act(() => vi.advanceTimersByTimeAsync(5_000 * 2));
    expect(loads()).toBe(3);
    synced = 1_700_000_000_000;
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    await act(() => vi.advanceTimersByTimeAsync(5_000 * 10));
    expect(loads()).toBe(4);
    unmount();
  });

  test("does not poll without a usable connection", async () => {
    const loads = serveTasks(() => null);
    const { unmount } = renderHook(() => useTaskData(true, true, false));
    await act(() => vi.advanceTimersByTimeAsync(5_000 * 10));
    expect(loads()).toBe(1);
    unmount();
  });
});

test("a refused creation removes only its own pending row", () => {
  serveTasks(() => null);
  const { result, unmount } = renderHook(() => useTaskData(false, false, false));
  act(() => {
    result.current.addPending({ id: "pending-1", listId: "l", title: "Milk" });
    result.current.addPending({ id: "pending-2", listId: "l", title: "Bread" });
  });
  const before = result.current.pending;
  act(() => result.current.dropPending("pending-unknown"));
  expect(result.current.pending).toBe(before);
  act(() => result.current.dropPending("pending-1"));
  expect(result.current.pending.map((p) => p.id)).toEqual(["pending-2"]);
  unmount();
});
