// @vitest-environment jsdom
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { isChange, useImportUndo } from "./importUndo";

const realFetch = window.fetch;
const answered = vi.fn<typeof fetch>();
beforeEach(() => {
  answered.mockReset();
  answered.mockImplementation(async () => new Response("{}", { status: 200 }));
  window.fetch = answered;
});
afterEach(() => {
  window.fetch = realFetch;
});

it.each([
  ["PATCH", "/api/events/ev1", true, true],
  ["DELETE", "/api/events/ev1_20260302T090000Z", true, true],
  ["PUT", "/api/settings", true, true],
  ["POST", "/api/calendars/cal_1/import?tz=UTC", true, true],
  ["POST", "/api/calendars/cal_1/import?tz=UTC&preview=1", true, false],
  ["POST", "/api/calendars/cal_1/import?preview=1&tz=UTC", true, false],
  ["POST", "/api/sync", true, false],
  ["POST", "/api/quickadd", true, false],
  ["POST", "/api/travel", true, false],
  ["GET", "/api/events?start=2026-03-02&days=7", true, false],
  ["PATCH", "/api/events/ev1", false, false],
  ["POST", "https://example.org/collect", true, false],
])("%s %s answered ok=%s is a change: %s", (method, path, ok, change) => {
  expect(isChange(method, path, ok)).toBe(change);
});

it("keeps the offer through reads and refused writes, and ends it at the next change", async () => {
  const { result, unmount } = renderHook(() => useImportUndo());
  const [store] = result.current;
  act(() => store.offerUndo({ importId: "imp_1" }));
  expect(result.current[1]).toEqual({ importId: "imp_1" });

  await act(async () => {
    await window.fetch("/api/events?start=2026-03-02&days=7");
    await window.fetch("/api/calendars/cal_1/import?preview=1", { method: "POST" });
  });
  answered.mockImplementationOnce(async () => new Response("{}", { status: 409 }));
  await act(async () => {
    await window.fetch("/api/events/ev1", { method: "PATCH" });
  });
  expect(result.current[1]).toEqual({ importId: "imp_1" });

  await act(async () => {
    await window.fetch(new Request("http://localhost/api/events/ev1", { method: "DELETE" }));
  });
  expect(result.current[1]).toBeNull();
  unmount();
  expect(window.fetch).toBe(answered);
});

it("undoes the offered import once", async () => {
  const { result } = renderHook(() => useImportUndo());
  const [store] = result.current;
  act(() => store.offerUndo({ importId: "imp_2" }));
  let first = false;
  let second = true;
  await act(async () => {
    first = await store.undo();
    second = await store.undo();
  });
  expect([first, second]).toEqual([true, false]);
  expect(answered.mock.calls.map(([input, init]) => [String(input), init?.method])).toEqual([
    ["/api/imports/imp_2", "DELETE"],
  ]);
  expect(result.current[1]).toBeNull();
});
