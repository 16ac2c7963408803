import { afterEach, describe, expect, it, vi } from "vitest";
import { makePlaceLookups } from "./lookups";
import { shouldSearch } from "./searchRule";

afterEach(() => vi.unstubAllGlobals());

function session(bias = "") {
  let n = 1;
  return { token: () => `tok-${n}`, renew: vi.fn(() => void (n += 1)), bias: () => bias };
}

const json = (body: unknown, status = 200) =>
  new Response(JSON.stringify(body), { status, headers: { "content-type": "application/json" } });

describe("search rule", () => {
  it.each([
    ["ab", false, false],
    ["  ab  ", false, false],
    ["abc", false, true],
    [" ab c", false, true],
    ["https://zoom.us/j/1", true, false],
    ["meet.google.com/abc-defg-hij", true, false],
    ["https://zoom.us/j/1", false, true],
    ["Zoom HQ", true, true],
  ])("%j (skip links %s) searched: %s", (text, skipLinks, want) => {
    expect(shouldSearch(text, skipLinks)).toBe(want);
  });
});

describe("place look-ups", () => {
  it("sends the untrimmed text with the session token; the bias only when given", async () => {
    const fetch = vi.fn().mockImplementation(() => Promise.resolve(json({ suggestions: [] })));
    vi.stubGlobal("fetch", fetch);
    await makePlaceLookups(session()).searchPlaces(" Café ");
    await makePlaceLookups(session("35.6762,139.6503")).searchPlaces("abc");
    expect(fetch.mock.calls.map((c) => c[0])).toEqual([
      "/api/places/autocomplete?q=%20Caf%C3%A9%20&session=tok-1",
      "/api/places/autocomplete?q=abc&session=tok-1&bias=35.6762%2C139.6503",
    ]);
  });

  it("a successful details call ends the session; a failed one keeps it", async () => {
    const s = session();
    const lookups = makePlaceLookups(s);
    const fetch = vi
      .fn()
      .mockResolvedValueOnce(
        json({ suggestions: [{ placeId: "p1", mainText: "A", secondaryText: "B" }] }),
      )
      .mockResolvedValueOnce(json({ error: "place_not_found" }, 404))
      .mockResolvedValueOnce(json({ placeId: "p1", name: "A", address: "B", lat: 1, lng: 2 }))
      .mockResolvedValueOnce(json({ suggestions: [] }));
    vi.stubGlobal("fetch", fetch);
    await lookups.searchPlaces("abc");
    await expect(lookups.resolvePlace("p1")).rejects.toThrow("404");
    expect(s.renew).not.toHaveBeenCalled();
    await expect(lookups.resolvePlace("p1")).resolves.toEqual({
      placeId: "p1",
      name: "A",
      address: "B",
      lat: 1,
      lng: 2,
    });
    await lookups.searchPlaces("abd");
    expect(fetch.mock.calls.map((c) => c[0])).toEqual([
      "/api/places/autocomplete?q=abc&session=tok-1",
      "/api/places/details?placeId=p1&session=tok-1",
      "/api/places/details?placeId=p1&session=tok-1",
      "/api/places/autocomplete?q=abd&session=tok-2",
    ]);
  });

  it("a refused search is an empty list; a refused reverse look-up an empty object", async () => {
    const fetch = vi.fn().mockImplementation(() => Promise.resolve(json({ error: "x" }, 500)));
    vi.stubGlobal("fetch", fetch);
    const lookups = makePlaceLookups(session());
    expect(await lookups.searchPlaces("abc")).toEqual([]);
    expect(await lookups.reverseGeocode(35.5, -0.25)).toEqual({});
    expect(fetch.mock.calls[1][0]).toBe("/api/places/reverse?lat=35.5&lng=-0.25");
  });
});
