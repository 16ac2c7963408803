// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { translatorFor } from "../../lang";
import { travelEvent } from "./testEvent";
import type { PlaceLookups } from "../lookup/types";
import { travelOrigins } from "./origins";
import { TravelControl, travelOffered } from "./TravelControl";

afterEach(cleanup);
const en = translatorFor("en");

const ev = travelEvent;

const lookups = (): PlaceLookups => ({
  searchPlaces: vi.fn().mockResolvedValue([]),
  resolvePlace: vi.fn(),
  reverseGeocode: vi.fn().mockResolvedValue({ name: "Shibuya Sky" }),
});
const home = { home: { placeId: "h", address: "2 Home Rd", name: "", lat: 51.5, lng: -0.1 } };

describe("when travel is offered", () => {
  it.each([
    ["a physical place with an origin", ev(), true, false, true],
    ["a physical place with look-ups only", ev(), false, true, true],
    ["no origin, no look-ups", ev(), false, false, false],
    ["an all-day event", ev({ allDay: true }), true, true, false],
    [
      "a video link, even with a place",
      ev({ location: "https://meet.google.com/abc", placeId: "p" }),
      true,
      true,
      false,
    ],
    ["a room without a place", ev({ location: "Conference Room B" }), true, true, false],
    [
      "a room picked from place search",
      ev({ location: "Conference Room B", placeId: "p" }),
      true,
      false,
      true,
    ],
  ])("%s → %s", (_, event, withOrigin, withLookups, want) => {
    const origins = withOrigin ? travelOrigins(event, [], home, en) : [];
    expect(travelOffered(event, origins, withLookups ? lookups() : undefined)).toBe(want);
  });
});

describe("the travel panel", () => {
  it("with one origin and no other source the field is hidden and that origin is sent", () => {
    const onAdd = vi.fn();
    render(
      <TravelControl
        event={ev()}
        origins={travelOrigins(ev(), [], home, en)}
        defaultMode="bus"
        defaultBuffer={15}
        jpTransit
        displayZone="Europe/London"
        onAdd={onAdd}
      />,
    );
    fireEvent.click(screen.getByRole("button", { name: /Add travel time/ }));
    expect(document.querySelector(".travel-origin-field")).toBeNull();
    expect(document.querySelector(".travel-preview")?.getAttribute("href")).toContain("!3e3");
    fireEvent.click(screen.getByRole("button", { name: "Add" }));
    expect(onAdd).toHaveBeenCalledWith(
      { fromPlace: { label: "Home", placeId: "h", address: "2 Home Rd", lat: 51.5, lng: -0.1 } },
      "bus",
      15,
    );
    expect(document.querySelector(".travel-confirm")).toBeNull();
  });

  it("a trip in Japan without transit offers Drive and Walk with the note; bus falls to drive", () => {
    render(
      <TravelControl
        event={ev({ lat: 35.68, lng: 139.76 })}
        origins={travelOrigins(ev(), [], home, en)}
        defaultMode="bus"
        defaultBuffer={10}
        jpTransit={false}
        displayZone="Europe/London"
        onAdd={vi.fn()}
      />,
    );
    fireEvent.click(screen.getByRole("button", { name: /Add travel time/ }));
    const modes = document.querySelector(".travel-mode-field select") as HTMLSelectElement;
    expect([...modes.options].map((o) => o.value)).toEqual(["drive", "walk"]);
    expect(modes.value).toBe("drive");
    expect(screen.getByText(/Transit routing is not available in Japan/)).toBeTruthy();
  });

  it("the current location sends only its label and coordinates; a late answer is dropped", async () => {
    const onAdd = vi.fn();
    let answer: (p: { lat: number; lng: number }) => void = () => undefined;
    const locate = vi.fn(() => new Promise<{ lat: number; lng: number }>((r) => (answer = r)));
    const l = lookups();
    render(
      <TravelControl
        event={ev()}
        origins={[]}
        defaultMode="walk"
        defaultBuffer={0}
        jpTransit
        displayZone="Europe/London"
        lookups={l}
        locate={locate}
        onAdd={onAdd}
      />,
    );
    fireEvent.click(screen.getByRole("button", { name: /Add travel time/ }));
    const origin = document.querySelector(".travel-origin-field select") as HTMLSelectElement;
    expect(origin.value).toBe("__custom__");
    fireEvent.change(origin, { target: { value: "__current__" } });
    expect(screen.getByText("Locating…")).toBeTruthy();
    const add = screen.getByRole("button", { name: "Add" }) as HTMLButtonElement;
    expect(add.disabled).toBe(true);
    await act(async () => answer({ lat: 35.6586, lng: 139.7023 }));
    expect(await screen.findByText("📍 Shibuya Sky")).toBeTruthy();
    fireEvent.click(add);
    expect(onAdd).toHaveBeenCalledWith(
      { fromPlace: { label: "Current location", lat: 35.6586, lng: 139.7023 } },
      "walk",
      0,
    );

    // Asking again, then switching away before the answer: the answer is dropped.
    fireEvent.click(screen.getByRole("button", { name: /Add travel time/ }));
    const again = document.querySelector(".travel-origin-field select") as HTMLSelectElement;
    fireEvent.change(again, { target: { value: "__current__" } });
    fireEvent.change(again, { target: { value: "__custom__" } });
    await act(async () => answer({ lat: 1, lng: 1 }));
    expect(screen.queryByText("Locating…")).toBeNull();
    expect((screen.getByRole("button", { name: "Add" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("a failed position shows the permission note and keeps Add disabled", async () => {
    render(
      <TravelControl
        event={ev()}
        origins={[]}
        defaultMode="train"
        defaultBuffer={10}
        jpTransit
        displayZone="Europe/London"
        locate={() => Promise.reject(new Error("denied"))}
        onAdd={vi.fn()}
      />,
    );
    fireEvent.click(screen.getByRole("button", { name: /Add travel time/ }));
    fireEvent.change(document.querySelector(".travel-origin-field select") as HTMLSelectElement, {
      target: { value: "__current__" },
    });
    expect(await screen.findByText("Couldn't get your location; check permissions.")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Add" }) as HTMLButtonElement).disabled).toBe(true);
  });
});
