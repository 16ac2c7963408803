// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { SavedPlaceField } from "./SavedPlaceField";
import { withSavedPlace } from "./TravelSettingsSection";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const place = { placeId: "p", name: "Tokyo Station", address: "Japan, Tokyo", lat: 1, lng: 2 };

describe("saved places", () => {
  it("removing one leaves the member out", () => {
    const next = withSavedPlace({ home: place, work: place }, "home", undefined);
    expect(Object.keys(next)).toEqual(["work"]);
    expect(JSON.stringify(next)).not.toContain("home");
  });

  it("a place with an empty name links its address and shows no second line", () => {
    render(
      <SavedPlaceField
        label="Home"
        value={{ ...place, name: "" }}
        onChange={vi.fn()}
        searchPlaces={vi.fn()}
        resolvePlace={vi.fn()}
      />,
    );
    const link = document.querySelector(".saved-place-name") as HTMLAnchorElement;
    expect(link.textContent).toBe("Japan, Tokyo");
    expect(link.href).toContain("query_place_id=p");
    expect(document.querySelector(".saved-place-addr")).toBeNull();
    expect(document.querySelector(".stacked")).not.toBeNull();
  });

  it("searches after 250 ms of quiet with three characters and hands the resolved place on", async () => {
    vi.useFakeTimers();
    const searchPlaces = vi
      .fn()
      .mockResolvedValue([{ placeId: "p", mainText: "Tokyo Station", secondaryText: "Japan" }]);
    const resolvePlace = vi.fn().mockResolvedValue(place);
    const onChange = vi.fn();
    render(
      <SavedPlaceField
        label="Home"
        value={undefined}
        onChange={onChange}
        searchPlaces={searchPlaces}
        resolvePlace={resolvePlace}
      />,
    );
    const input = screen.getByPlaceholderText("Add home…");
    fireEvent.change(input, { target: { value: " to " } });
    await act(async () => vi.advanceTimersByTime(1000));
    expect(searchPlaces).not.toHaveBeenCalled();
    fireEvent.change(input, { target: { value: "tok" } });
    await act(async () => vi.advanceTimersByTime(249));
    fireEvent.change(input, { target: { value: "toky" } });
    await act(async () => vi.advanceTimersByTime(249));
    expect(searchPlaces).not.toHaveBeenCalled();
    await act(async () => vi.advanceTimersByTime(1));
    expect(searchPlaces).toHaveBeenCalledExactlyOnceWith("toky");
    fireEvent.click(screen.getByText("Tokyo Station"));
    await act(async () => undefined);
    expect(resolvePlace).toHaveBeenCalledWith("p");
    expect(onChange).toHaveBeenCalledWith(place);
  });

  it("is absent without both look-ups", () => {
    const { container } = render(
      <SavedPlaceField label="Work" value={undefined} onChange={vi.fn()} searchPlaces={vi.fn()} />,
    );
    expect(container.innerHTML).toBe("");
  });
});
