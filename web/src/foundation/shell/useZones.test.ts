// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { beforeEach, expect, test } from "vitest";
import { useZones } from "./useZones";

beforeEach(() => localStorage.clear());

test("an override that becomes the primary zone disappears from state and storage", () => {
  localStorage.setItem("tz-override", JSON.stringify({ tz: "Asia/Tokyo", city: "Tokyo" }));
  const { result, rerender } = renderHook(
    ({ primaryTz }) => useZones("Europe/London", { primaryTz }),
    {
      initialProps: { primaryTz: null as string | null },
    },
  );
  expect(result.current.displayZone).toBe("Asia/Tokyo");
  expect(result.current.override?.tz).toBe("Asia/Tokyo");
  rerender({ primaryTz: "Asia/Tokyo" });
  expect(result.current.override).toBeNull();
  expect(result.current.displayZone).toBe("Asia/Tokyo");
  expect(localStorage.getItem("tz-override")).toBeNull();
});

test("setting the primary zone as override reverts; another zone is stored", () => {
  const { result } = renderHook(() => useZones("Europe/London", { primaryTz: null }));
  act(() => result.current.setOverride({ tz: "America/New_York" }));
  expect(result.current.displayZone).toBe("America/New_York");
  expect(JSON.parse(localStorage.getItem("tz-override") ?? "null")).toEqual({
    tz: "America/New_York",
  });
  act(() => result.current.setOverride({ tz: "Europe/London" }));
  expect(result.current.displayZone).toBe("Europe/London");
  expect(localStorage.getItem("tz-override")).toBeNull();
});
