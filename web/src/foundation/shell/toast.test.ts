// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { useToast } from "./toast";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

test("a toast set again stays 4,500 ms from the second setting", () => {
  const { result } = renderHook(() => useToast());
  act(() => result.current[1]("first"));
  act(() => vi.advanceTimersByTime(3_000));
  act(() => result.current[1]({ text: "second", undo: () => undefined }));
  act(() => vi.advanceTimersByTime(4_499));
  expect(result.current[0]?.text).toBe("second");
  act(() => vi.advanceTimersByTime(1));
  expect(result.current[0]).toBeNull();
});

test("nothing clears it at once", () => {
  const { result } = renderHook(() => useToast());
  act(() => result.current[1]("x"));
  act(() => result.current[1](null));
  expect(result.current[0]).toBeNull();
});
