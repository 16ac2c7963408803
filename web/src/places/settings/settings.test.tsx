// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { SavedPlaceField } from "./SavedPlaceField";
import { TravelSettingsSection, withSavedPlace } from "./TravelSettingsSection";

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

describe("travel defaults", () => {
  const value = { defaultTravelMode: "train", defaultTravelBufferMinutes: 10, savedPlaces: {} };
  it.each([
    ["Asia/Seoul", true, true],
    ["Asia/Tokyo", true, false],
    ["Asia/Seoul", false, false],
  ])("primary zone %s, travel %s: Korea hint %s", (zone, on, hint) => {
    const { container } = render(
      <TravelSettingsSection
        value={value}
        premiumTravel={on}
        primaryZone={zone}
        onChange={vi.fn()}
      />,
    );
    expect(container.textContent?.includes("South Korea") ?? false).toBe(hint);
    if (!on) expect(container.innerHTML).toBe("");
  });

  it("changes mode and buffer; Home and Work appear only with look-ups", () => {
    const onChange = vi.fn();
    render(
      <TravelSettingsSection value={value} premiumTravel primaryZone="UTC" onChange={onChange} />,
    );
    const [mode, buffer] = screen.getAllByRole("combobox") as HTMLSelectElement[];
    expect([...mode.options].map((o) => o.textContent)).toEqual(["Train", "Bus", "Drive", "Walk"]);
    expect([...buffer.options].map((o) => o.value)).toEqual([
      "0",
      "5",
      "10",
      "15",
      "20",
      "25",
      "30",
    ]);
    fireEvent.change(mode, { target: { value: "walk" } });
    fireEvent.change(buffer, { target: { value: "25" } });
    expect(onChange.mock.calls).toEqual([
      [{ defaultTravelMode: "walk" }],
      [{ defaultTravelBufferMinutes: 25 }],
    ]);
    expect(screen.queryByPlaceholderText("Add home…")).toBeNull();
  });
});
