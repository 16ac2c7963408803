import { afterEach, describe, expect, it, vi } from "vitest";
import type { CalendarEvent } from "../../calendar/model";
import { translatorFor } from "../../lang";
import { travelEvent } from "./testEvent";
import { allowedModes, effectiveMode, isInJapan } from "./japan";
import { coordsText, destinationQuery, travelOrigins } from "./origins";
import { arrivalWall, routePreviewLink, wallSecondsAsUtc } from "./preview";
import { addTravel } from "./request";

const en = translatorFor("en");
const ja = translatorFor("ja");

const ev = travelEvent;

const earlier = (id: string, endUtc: string, over: Partial<CalendarEvent> = {}) =>
  ev({ id, title: `Before ${id}`, endUtc, startUtc: "2026-05-05T06:00:00Z", ...over });

describe("origin options", () => {
  it.each([
    ["59 minutes before", "2026-05-05T08:01:00Z", true],
    ["exactly 60 minutes before", "2026-05-05T08:00:00Z", true],
    ["61 minutes before", "2026-05-05T07:59:00Z", false],
    ["ending at the start", "2026-05-05T09:00:00Z", true],
    ["ending after the start", "2026-05-05T09:01:00Z", false],
  ])("an earlier event %s is offered: %s", (_, endUtc, offered) => {
    const origins = travelOrigins(ev(), [earlier("a", endUtc)], {}, en);
    expect(origins.map((o) => o.id)).toEqual(offered ? ["event:a"] : []);
  });

  it("the latest end wins; links, virtual places, all-day events and the destination itself never count", () => {
    const origins = travelOrigins(
      ev(),
      [
        ev(),
        earlier("early", "2026-05-05T08:10:00Z"),
        earlier("late", "2026-05-05T08:40:00Z"),
        earlier("link", "2026-05-05T08:50:00Z", {
          location: "https://zoom.us/j/1",
          placeId: "p1",
          lat: 1,
          lng: 2,
        }),
        earlier("room", "2026-05-05T08:55:00Z", { location: "Conference Room B" }),
        earlier("allday", "2026-05-05T08:58:00Z", { allDay: true }),
      ],
      {},
      en,
    );
    expect(origins).toEqual([
      {
        id: "event:late",
        label: "1 Main St",
        ref: { fromEventId: "late" },
        originQuery: "1 Main St",
        isDefault: true,
      },
    ]);
  });

  it("a room picked from place search counts; its coordinates become the query", () => {
    const [o] = travelOrigins(
      ev(),
      [
        earlier("room", "2026-05-05T08:30:00Z", {
          location: "Conference Room B",
          placeId: "p",
          placeName: "HQ",
          lat: 51.5,
          lng: -0.12,
        }),
      ],
      {},
      en,
    );
    expect(o).toMatchObject({ label: "HQ", originQuery: "51.5,-0.12" });
  });

  it("Home and Work follow in order, labelled in the user's language but sent in English", () => {
    const saved = {
      home: { placeId: "h", address: "Japan, Tokyo", name: "", lat: 35.6, lng: 139.7 },
      work: { address: "10 Office Rd" },
    };
    const origins = travelOrigins(ev(), [], saved, ja);
    expect(origins.map((o) => [o.id, o.label, o.isDefault])).toEqual([
      ["home", "自宅", true],
      ["work", "職場", false],
    ]);
    expect(origins[0].ref).toEqual({
      fromPlace: { label: "Home", placeId: "h", address: "Japan, Tokyo", lat: 35.6, lng: 139.7 },
    });
    expect(origins[0].originQuery).toBe("35.6,139.7");
    expect(origins[1].ref).toEqual({ fromPlace: { label: "Work", address: "10 Office Rd" } });
    expect(origins[1].originQuery).toBe("10 Office Rd");
  });

  it("a destination without a start instant offers no earlier event", () => {
    const origins = travelOrigins(
      ev({ startUtc: null }),
      [earlier("a", "2026-05-05T08:30:00Z")],
      {},
      en,
    );
    expect(origins).toEqual([]);
  });
});

describe("queries", () => {
  it.each([
    [{ lat: 35.68, lng: 139.76 }, "35.68,139.76"],
    [{ lat: 0, lng: 0 }, "0,0"],
    [{ lat: 35.68, lng: null }, "1 Main St"],
    [{ location: "" }, "Review"],
    [{ location: null }, "Review"],
  ])("destination %o → %s", (over, want) => {
    expect(destinationQuery(ev(over as Partial<CalendarEvent>))).toBe(want);
  });

  it("coordinates print as the platform prints numbers", () => {
    expect(coordsText(-33.5, 151)).toBe("-33.5,151");
    expect(coordsText(undefined, 1)).toBeUndefined();
  });
});

describe("Japan rule", () => {
  it.each([
    ["35.68,139.76", true],
    [" 35.68 , 139.76 ", true],
    ["24,122", true],
    ["46,154", true],
    ["23.99,139", false],
    ["35,154.01", false],
    ["-35.68,139.76", false],
    ["Tokyo Station, Japan", true],
    ["JAPAN", true],
    ["東京都, 日本", true],
    ["〒100-0005", true],
    ["Paris, France", false],
    ["35.68,139.76,1", false],
  ])("%s in Japan: %s", (text, want) => {
    expect(isInJapan(text)).toBe(want);
  });

  it.each([
    [false, false, ["train", "bus", "drive", "walk"]],
    [false, true, ["train", "bus", "drive", "walk"]],
    [true, true, ["train", "drive", "walk"]],
    [true, false, ["drive", "walk"]],
  ])("touches Japan %s, jpTransit %s → %o", (jp, transit, want) => {
    expect(allowedModes(jp, transit)).toEqual(want);
  });

  it("a mode that is not allowed falls to the first allowed one", () => {
    expect(effectiveMode("bus", ["train", "drive", "walk"])).toBe("train");
    expect(effectiveMode("bus", ["drive", "walk"])).toBe("drive");
    expect(effectiveMode("walk", ["drive", "walk"])).toBe("walk");
  });
});

describe("route preview", () => {
  it("arrives by the start less the buffer in the event's own zone, read as UTC seconds", () => {
    // 09:00 in Tokyo with 15 minutes of buffer, seen from London.
    const tokyo = ev({ startUtc: "2026-05-05T00:00:00Z", startTz: "Asia/Tokyo" });
    const wall = arrivalWall(tokyo, 15, "Europe/London");
    expect(wall?.slice(0, 16)).toBe("2026-05-05T08:45");
    expect(wallSecondsAsUtc(wall as string)).toBe(Date.UTC(2026, 4, 5, 8, 45) / 1000);
    // Without its own zone the display zone is used.
    const floating = ev({ startUtc: "2026-05-05T09:00:00Z", startTz: null });
    expect(arrivalWall(floating, 0, "America/New_York")?.slice(0, 16)).toBe("2026-05-05T05:00");
    expect(arrivalWall(ev({ startUtc: null }), 0, "UTC")).toBeUndefined();
  });

  const secs = Date.UTC(2026, 4, 5, 8, 45) / 1000;
  it.each([
    [
      "train",
      `https://www.google.com/maps/dir/A%20B/35.6%2C139.7/data=!4m6!4m5!2m3!6e1!7e2!8j${secs}!3e3`,
    ],
    [
      "bus",
      `https://www.google.com/maps/dir/A%20B/35.6%2C139.7/data=!4m6!4m5!2m3!6e1!7e2!8j${secs}!3e3`,
    ],
    [
      "drive",
      `https://www.google.com/maps/dir/A%20B/35.6%2C139.7/data=!4m6!4m5!2m3!6e1!7e2!8j${secs}!3e0`,
    ],
    [
      "walk",
      "https://www.google.com/maps/dir/?api=1&origin=A%20B&destination=35.6%2C139.7&travelmode=walking",
    ],
  ] as const)("%s with an arrival time", (mode, want) => {
    expect(routePreviewLink("A B", "35.6,139.7", mode, "2026-05-05T08:45:00")).toBe(want);
  });

  it.each([
    ["train", "transit"],
    ["bus", "transit"],
    ["drive", "driving"],
    ["walk", "walking"],
  ] as const)("%s without an arrival time uses travelmode=%s", (mode, travelmode) => {
    expect(routePreviewLink("a", "b", mode, undefined)).toBe(
      `https://www.google.com/maps/dir/?api=1&origin=a&destination=b&travelmode=${travelmode}`,
    );
  });

  it("an arrival text without a date and minutes falls back to the plain form", () => {
    expect(routePreviewLink("a", "b", "drive", "2026-05-05")).toContain("travelmode=driving");
  });
});

describe("adding travel", () => {
  afterEach(() => vi.unstubAllGlobals());

  const deps = () => ({ t: en, showToast: vi.fn(), reload: vi.fn(), track: vi.fn() });
  const reply = (status: number, body: string) =>
    vi.fn().mockResolvedValue(new Response(body, { status }));

  it("sends the request and reloads on success", async () => {
    const fetch = reply(201, "{}");
    vi.stubGlobal("fetch", fetch);
    const d = deps();
    const ok = await addTravel(
      d,
      ev(),
      { fromPlace: { label: "Home", lat: 1, lng: 2 } },
      "drive",
      10,
    );
    expect(ok).toBe(true);
    const [path, init] = fetch.mock.calls[0] as [string, RequestInit];
    expect(path).toBe("/api/travel");
    expect(JSON.parse(init.body as string)).toEqual({
      toEventId: "dest",
      fromPlace: { label: "Home", lat: 1, lng: 2 },
      mode: "drive",
      bufferMinutes: 10,
    });
    expect(new Headers(init.headers).get("content-type")).toBe("application/json");
    expect(d.showToast).toHaveBeenCalledWith(null);
    expect(d.reload).toHaveBeenCalledTimes(1);
    expect(d.track).toHaveBeenCalledWith("travel_added", { mode: "drive" });
  });

  it.each([
    [422, '{"error":"no_route"}', "No route found for that trip."],
    [
      422,
      '{"error":"transit_unavailable_japan"}',
      "Transit routing in Japan is unavailable right now. Try Drive or Walk.",
    ],
    [404, '{"error":"event_not_found"}', "Couldn't add travel time: event_not_found"],
    [500, "not json", "Couldn't add travel time: 500"],
    [503, "{}", "Couldn't add travel time: 503"],
  ])("a %i refusal shows its message and reloads nothing", async (status, body, message) => {
    vi.stubGlobal("fetch", reply(status, body));
    const d = deps();
    expect(await addTravel(d, ev(), { fromEventId: "a" }, "train", 0)).toBe(false);
    expect(d.showToast).toHaveBeenCalledWith(message);
    expect(d.reload).not.toHaveBeenCalled();
    expect(d.track).not.toHaveBeenCalled();
  });

  it("a network failure has its own message", async () => {
    vi.stubGlobal("fetch", vi.fn().mockRejectedValue(new TypeError("offline")));
    const d = deps();
    await addTravel(d, ev(), { fromEventId: "a" }, "train", 0);
    expect(d.showToast).toHaveBeenCalledWith("Couldn't add travel time; network error");
    expect(d.reload).not.toHaveBeenCalled();
  });
});
