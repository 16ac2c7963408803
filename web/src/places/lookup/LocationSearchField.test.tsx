// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { writePreference } from "../../foundation/preferences";
import { LocationSearchField } from "./LocationSearchField";
import type { PlaceLookups } from "./types";
import { usePlaceLookups, useRenewOnClose } from "./usePlaceLookups";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  // The developer bias a test wrote is not the next test's.
  localStorage.clear();
});

function lookups(resolve: PlaceLookups["resolvePlace"]): PlaceLookups {
  return {
    searchPlaces: vi
      .fn()
      .mockResolvedValue([{ placeId: "p", mainText: "Tokyo Station", secondaryText: "Japan" }]),
    resolvePlace: resolve,
    reverseGeocode: vi.fn(),
  };
}

describe("the form's location search", () => {
  it("sends no search for a typed call link", async () => {
    vi.useFakeTimers();
    const l = lookups(vi.fn());
    render(<LocationSearchField value="" lookups={l} onText={vi.fn()} onPick={vi.fn()} />);
    fireEvent.change(screen.getByRole("textbox"), { target: { value: "https://zoom.us/j/123" } });
    await act(async () => vi.advanceTimersByTime(1000));
    expect(l.searchPlaces).not.toHaveBeenCalled();
  });

  it.each([
    [
      "a resolved pick joins name and address and keeps the place",
      () =>
        Promise.resolve({
          placeId: "p",
          name: "Tokyo Station",
          address: "Japan, Tokyo",
          lat: 1,
          lng: 2,
        }),
      ["Tokyo Station, Japan, Tokyo", { placeId: "p", name: "Tokyo Station", lat: 1, lng: 2 }],
    ],
    [
      "a failed pick keeps the suggestion's text with no place",
      () => Promise.reject(new Error("404")),
      ["Tokyo Station", null],
    ],
  ])("%s", async (_, resolve, want) => {
    vi.useFakeTimers();
    const onPick = vi.fn();
    render(
      <LocationSearchField
        value=""
        lookups={lookups(vi.fn(resolve))}
        onText={vi.fn()}
        onPick={onPick}
      />,
    );
    fireEvent.change(screen.getByRole("textbox"), { target: { value: "Tok" } });
    await act(async () => vi.advanceTimersByTime(250));
    fireEvent.click(screen.getByText("Tokyo Station"));
    await act(async () => undefined);
    expect(onPick).toHaveBeenCalledWith(...want);
    expect(screen.queryByText("Tokyo Station")).toBeNull();
  });
});

describe("the search session", () => {
  it("sends the developer bias only in developer mode, and nothing while maps are off", async () => {
    writePreference("dev-bias", "35.6762,139.6503");
    const fetch = vi
      .fn()
      .mockImplementation(() => Promise.resolve(new Response('{"suggestions":[]}')));
    vi.stubGlobal("fetch", fetch);
    const plain = renderHook(() => usePlaceLookups({ maps: true, developerMode: false }));
    await plain.result.current.lookups?.searchPlaces("abc");
    const dev = renderHook(() => usePlaceLookups({ maps: true, developerMode: true }));
    await dev.result.current.lookups?.searchPlaces("abc");
    expect(fetch.mock.calls[0][0]).not.toContain("bias");
    expect(fetch.mock.calls[1][0]).toContain("&bias=35.6762%2C139.6503");
    const off = renderHook(() => usePlaceLookups({ maps: false, developerMode: true }));
    expect(off.result.current.lookups).toBeUndefined();
  });

  it("closing the form renews the session; opening does not", () => {
    const renew = vi.fn();
    const { rerender } = renderHook(({ open }) => useRenewOnClose(open, renew), {
      initialProps: { open: false },
    });
    rerender({ open: true });
    expect(renew).not.toHaveBeenCalled();
    rerender({ open: false });
    expect(renew).toHaveBeenCalledTimes(1);
  });
});
