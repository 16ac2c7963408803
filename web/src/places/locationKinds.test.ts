import { describe, expect, it } from "vitest";
import {
  classifyLocation,
  isLinkLike,
  joinNameAndAddress,
  locationLabel,
  mapLinkFor,
  placeMapsLink,
  shortPlaceLabel,
  stripNamePrefix,
  travelEligible,
} from "./locationKinds";
import { mapProviderFor } from "./mapProvider";

const browser = { inDesktopHost: false, nativeMaps: false };
const macDesktop = { inDesktopHost: true, nativeMaps: true };
const linuxDesktop = { inDesktopHost: true, nativeMaps: false };

describe("classifyLocation", () => {
  it.each([
    ["Conference Room B", "virtual"],
    ["Meeting room 12A", "virtual"],
    ["boardroom", "virtual"],
    ["The huddle room", "virtual"],
    ["conf room", "virtual"],
    ["Room 401", "physical"],
    ["Meeting room 1234", "physical"],
    ["TBD.", "virtual"],
    ["n/a", "virtual"],
    ["NA", "virtual"],
    ["Online", "virtual"],
    ["  remote  ", "virtual"],
    ["Online meeting", "physical"],
    ["+1 (555) 123-4567", "virtual"],
    ["555-1234", "virtual"],
    ["123456", "physical"],
    ["会議室A", "virtual"],
    ["第一会議室", "virtual"],
    ["大阪本社第一会議室", "physical"],
    ["オンライン", "virtual"],
    ["Zoom", "physical"],
    ["zoom.us/j/123", "url"],
    ["us02web.zoom.us/j/123", "url"],
    ["https://example.com/room", "url"],
    ["HTTPS://EXAMPLE.COM", "url"],
    ["meet.google.com/abc-defg-hij", "url"],
    ["Call via teams.microsoft.com", "url"],
    ["someone@zoom.us", "url"],
    ["notzoom.us", "physical"],
    ["zoom.usa.example", "physical"],
    ["Tokyo Station", "physical"],
    ["", "physical"],
  ])("%j is %s", (text, kind) => {
    expect(classifyLocation(text)).toBe(kind);
  });

  it("tells a link before a placeholder", () => {
    expect(isLinkLike("https://online")).toBe(true);
    expect(classifyLocation("https://online")).toBe("url");
  });
});

describe("travelEligible", () => {
  it.each<[string | null | undefined, boolean, boolean]>([
    [undefined, false, false],
    ["", true, false],
    [null, false, false],
    ["1 Main St", false, true],
    ["Conference Room B", false, false],
    ["Conference Room B", true, true],
    ["https://zoom.us/j/1", true, false],
    ["+81 3-1234-5678", false, false],
  ])("%j with place=%s → %s", (text, hasPlace, expected) => {
    expect(travelEligible(text, hasPlace)).toBe(expected);
  });
});

describe("mapLinkFor", () => {
  it.each([
    ["zoom.us/j/99", browser, "https://zoom.us/j/99"],
    ["HTTPS://zoom.us/j/99", browser, "HTTPS://zoom.us/j/99"],
    ["  https://zoom.us/j/99 ", browser, "https://zoom.us/j/99"],
    ["TBD", browser, undefined],
    ["Conference Room B", macDesktop, undefined],
    [
      "1 Main St, Springfield",
      browser,
      "https://www.google.com/maps/search/?api=1&query=1%20Main%20St%2C%20Springfield",
    ],
    ["1 Main St & 2nd", macDesktop, "https://maps.apple.com/?q=1%20Main%20St%20%26%202nd"],
    [
      "東京駅",
      linuxDesktop,
      "https://www.google.com/maps/search/?api=1&query=%E6%9D%B1%E4%BA%AC%E9%A7%85",
    ],
  ])("%j → %s", (text, env, expected) => {
    expect(mapLinkFor(text, env)).toBe(expected);
  });

  it("hands places to a maps app only inside the desktop host on a system that has one", () => {
    expect(mapProviderFor(macDesktop)).toBe("apple");
    expect(mapProviderFor(linuxDesktop)).toBe("google");
    expect(mapProviderFor(browser)).toBe("google");
    expect(mapProviderFor({ inDesktopHost: false, nativeMaps: true })).toBe("google");
  });
});

describe("shortPlaceLabel", () => {
  it.each([
    ["Tokyo Station, 1 Chome Marunouchi, Chiyoda City", "Tokyo Station"],
    ["Japan, 〒150-0002 Tokyo, Shibuya City, Shibuya, 2 Chome-21-1", "Shibuya 2 Chome-21-1"],
    ["Japan, Tokyo, 〒100-0005 Chiyoda", "Chiyoda"],
    ["JAPAN, Kyoto", "Kyoto"],
    ["日本、〒100-0005 東京都千代田区丸の内１丁目", "東京都千代田区丸の内１丁目"],
    ["Japan", "Japan"],
    ["Japan, 7-1", "Japan 7-1"],
    ["Japanese Garden, Portland", "Japanese Garden"],
    [" , ,  ", ", ,"],
    ["  Blue Bottle  ", "Blue Bottle"],
  ])("%j → %j", (address, expected) => {
    expect(shortPlaceLabel(address)).toBe(expected);
  });
});

describe("locationLabel", () => {
  it.each<[string, string | null | undefined, string]>([
    ["1 Main St, Springfield", "Blue Bottle", "Blue Bottle"],
    ["1 Main St, Springfield", "", "1 Main St"],
    ["https://zoom.us/j/1, extra", null, "https://zoom.us/j/1, extra"],
    [",,", undefined, ",,"],
  ])("%j with %j → %j", (text, placeName, expected) => {
    expect(locationLabel(text, placeName)).toBe(expected);
  });
});

describe("place names and addresses", () => {
  it.each<[string | null | undefined, string | null | undefined, string]>([
    ["Blue Bottle", "blue bottle, 1 Main St", "blue bottle, 1 Main St"],
    ["Cafe", "1 Main St", "Cafe, 1 Main St"],
    ["Cafe", null, "Cafe"],
    [undefined, "1 Main St", "1 Main St"],
    [null, null, ""],
  ])("joinNameAndAddress(%j, %j) → %j", (name, address, expected) => {
    expect(joinNameAndAddress(name, address)).toBe(expected);
  });

  it.each<[string | null | undefined, string, string]>([
    ["Blue Bottle", "BLUE BOTTLE, 1 Main St, Oakland", "1 Main St, Oakland"],
    ["Blue Bottle", "Blue Bottle Coffee, 1 Main St", "Blue Bottle Coffee, 1 Main St"],
    ["", "Blue Bottle, 1 Main St", "Blue Bottle, 1 Main St"],
    [null, "x, y", "x, y"],
  ])("stripNamePrefix(%j, %j) → %j", (name, location, expected) => {
    expect(stripNamePrefix(name, location)).toBe(expected);
  });

  it("links a resolved place by its identifier", () => {
    expect(placeMapsLink("Café & Bar", "ChIJ123")).toBe(
      "https://www.google.com/maps/search/?api=1&query=Caf%C3%A9%20%26%20Bar&query_place_id=ChIJ123",
    );
  });
});
