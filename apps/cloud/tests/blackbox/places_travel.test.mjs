// POST /api/travel: straight-line estimates written as a travel block before an event.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startDemo } from "./helpers.mjs";

let svc;
let ids;
let alex;
before(async () => {
  ({ svc, ids, alex } = await startDemo());
});
after(() => svc.stop());

const TOKYO_STATION = { lat: 35.6812, lng: 139.7671 };
const SHIBUYA = { label: "Home", lat: 35.658, lng: 139.7016 };

async function makeEvent(body) {
  const r = await svc.call("POST", "/api/events", {
    token: alex,
    body: { calendarId: ids.calendars.primary, allDay: false, ...body },
  });
  assert.equal(r.status, 201, r.text);
  return r.json.id;
}

const day = async (date, tz) => {
  const r = await svc.call(
    "GET",
    `/api/events?start=${date}&days=1&tz=${encodeURIComponent(tz)}`,
    { token: alex },
  );
  assert.equal(r.status, 200, r.text);
  return r.json.events;
};
const blocks = async (date, tz) =>
  (await day(date, tz)).filter((e) =>
    /Added by Ferrowin/.test(e.description ?? ""),
  );
const travel = (body) => svc.call("POST", "/api/travel", { token: alex, body });

test("a travel block ends buffer minutes before the event and is an ordinary busy event", async () => {
  const id = await makeEvent({
    title: "Lunch",
    start: "2026-03-05T12:00:00",
    end: "2026-03-05T13:00:00",
    tz: "Asia/Tokyo",
    location:
      "Tokyo Station, Japan, 〒100-0005 Tokyo, Chiyoda City, Marunouchi, 1 Chome−9−1",
    place: {
      placeId: "poi:tokyo-station",
      name: "Tokyo Station",
      ...TOKYO_STATION,
    },
  });
  const r = await travel({
    toEventId: id,
    fromPlace: SHIBUYA,
    mode: "train",
    bufferMinutes: 10,
  });
  assert.equal(r.status, 201, r.text);
  // 6.5 km of stopping trains: 1.2 × 6.5 / 30 h + 10 = 25.6 → 30 minutes.
  assert.equal(r.json.minutes, 30);
  const [block] = await blocks("2026-03-05", "Asia/Tokyo");
  assert.equal(block.id, r.json.id);
  assert.equal(block.title, "Train → Tokyo Station");
  assert.equal(block.startWall, "2026-03-05T11:20:00");
  assert.equal(block.endWall, "2026-03-05T11:50:00");
  assert.equal(block.startTz, "Asia/Tokyo");
  assert.equal(block.busy, true);
  assert.equal(block.status, "confirmed");
  assert.equal(block.allDay, false);
  assert.ok(!block.location, "a travel block carries no location");
  assert.match(
    block.description,
    /^Added by Ferrowin\nHome → Tokyo Station · 6\.5 km · ~30 min, estimated$/,
  );

  // A second request for the same destination replaces the block.
  const again = await travel({
    toEventId: id,
    fromPlace: SHIBUYA,
    mode: "drive",
    bufferMinutes: 0,
  });
  assert.equal(again.status, 201, again.text);
  const now = await blocks("2026-03-05", "Asia/Tokyo");
  assert.equal(now.length, 1);
  assert.equal(now[0].title, "Drive → Tokyo Station");
  assert.equal(now[0].endWall, "2026-03-05T12:00:00");
});

test("route minutes per mode and the no_route thresholds", async () => {
  const id = await makeEvent({
    title: "Meeting",
    start: "2026-03-06T15:00:00",
    end: "2026-03-06T16:00:00",
    tz: "Europe/London",
    location: "King's Cross Station",
  });
  // Origins east of King's Cross (51.5308, -0.1238) along its parallel.
  const east = (km) => ({
    label: "Start",
    lat: 51.5308,
    lng: -0.1238 + km / (111.32 * Math.cos((51.5308 * Math.PI) / 180)),
  });
  const cases = [
    ["walk", 1, 15], // 1.2·1/5 h = 14.4 min → 15
    ["walk", 2, 30], // 28.8 → 30
    ["walk", 26, "no_route"],
    ["bus", 12, 75], // 1.3·12/15 h + 8 = 70.4 → 75
    ["bus", 610, "no_route"],
    ["train", 100, 115], // 1.2·(10/30 + 40/60 + 50/120) h + 10 = 112 → 115
    ["train", 1250, "no_route"],
    ["drive", 10, 40], // 1.3·10/25 h + 5 = 36.2 → 40
    ["drive", 0, 5],
    ["drive", 1600, "no_route"],
  ];
  for (const [mode, km, want] of cases) {
    const r = await travel({
      toEventId: id,
      fromPlace: east(km),
      mode,
      bufferMinutes: 0,
    });
    if (want === "no_route") {
      assert.equal(r.status, 422, `${mode} ${km} km`);
      assert.equal(r.json.error, "no_route");
    } else {
      assert.equal(r.status, 201, `${mode} ${km} km: ${r.text}`);
      assert.equal(r.json.minutes, want, `${mode} ${km} km`);
    }
  }
});

test("long trips: high-speed trains where the country has them, motorways by car", async () => {
  await svc.hook("knobs", { jpTransit: true });
  const OSAKA = { lat: 34.7025, lng: 135.4959 };
  const LYON = { lat: 45.7605, lng: 4.8597 };
  const MANCHESTER = { lat: 53.4773, lng: -2.2309 };
  // [trip, destination, zone, origin, mode, fewest and most minutes a traveller would expect]
  const trips = [
    [
      "Tokyo → Osaka by train",
      OSAKA,
      "Asia/Tokyo",
      TOKYO_STATION,
      "train",
      140,
      170,
    ],
    [
      "Tokyo → Osaka by car",
      OSAKA,
      "Asia/Tokyo",
      TOKYO_STATION,
      "drive",
      330,
      390,
    ],
    [
      "Paris → Lyon by train",
      LYON,
      "Europe/Paris",
      { lat: 48.8443, lng: 2.3744 },
      "train",
      120,
      170,
    ],
    [
      "London → Manchester by train",
      MANCHESTER,
      "Europe/London",
      { lat: 51.5308, lng: -0.1238 },
      "train",
      150,
      240,
    ],
  ];
  let day = 10;
  for (const [trip, to, tz, from, mode, least, most] of trips) {
    const id = await makeEvent({
      title: trip,
      start: `2026-03-${day}T18:00:00`,
      end: `2026-03-${day}T19:00:00`,
      tz,
      location: trip,
      place: { placeId: `test:${day}`, name: trip, ...to },
    });
    day += 1;
    const r = await travel({
      toEventId: id,
      fromPlace: { label: "Start", ...from },
      mode,
      bufferMinutes: 0,
    });
    assert.equal(r.status, 201, `${trip}: ${r.text}`);
    assert.ok(
      r.json.minutes >= least && r.json.minutes <= most,
      `${trip}: ${r.json.minutes} min`,
    );
  }
  await svc.hook("knobs", { jpTransit: false });
});

test("an earlier event is an origin; its place is found in the gazetteer", async () => {
  const from = await makeEvent({
    title: "Coffee",
    start: "2026-03-09T09:00:00",
    end: "2026-03-09T10:00:00",
    tz: "Europe/London",
    location: "Paddington Station",
  });
  const to = await makeEvent({
    title: "Talk",
    start: "2026-03-09T11:00:00",
    end: "2026-03-09T12:00:00",
    tz: "Europe/London",
    location: "British Museum, Great Russell St, London WC1B 3DG, UK",
  });
  const r = await travel({
    toEventId: to,
    fromEventId: from,
    mode: "bus",
    bufferMinutes: 5,
  });
  assert.equal(r.status, 201, r.text);
  const [block] = await blocks("2026-03-09", "Europe/London");
  assert.equal(block.title, "Bus → British Museum");
  assert.equal(block.endWall, "2026-03-09T10:55:00");
  assert.match(block.description, /Paddington Station → British Museum/);
});

test("refusals: Japan transit, unknown events, unplaceable trips and bad bodies leave the calendar unchanged", async () => {
  const id = await makeEvent({
    title: "Dinner",
    start: "2026-03-10T19:00:00",
    end: "2026-03-10T21:00:00",
    tz: "Asia/Tokyo",
    location: "Somewhere with no map entry",
  });
  const jp = await makeEvent({
    title: "Visit",
    start: "2026-03-10T10:00:00",
    end: "2026-03-10T11:00:00",
    tz: "Asia/Tokyo",
    location: "Tokyo Tower",
  });
  const snapshot = async () =>
    JSON.stringify(await day("2026-03-10", "Asia/Tokyo"));
  const before = await snapshot();

  await svc.hook("knobs", { jpTransit: false });
  try {
    for (const mode of ["train", "bus"]) {
      const r = await travel({
        toEventId: jp,
        fromPlace: SHIBUYA,
        mode,
        bufferMinutes: 10,
      });
      assert.equal(r.status, 422, mode);
      assert.equal(r.json.error, "transit_unavailable_japan");
    }
    // An origin address naming Japan counts even without coordinates.
    const named = await travel({
      toEventId: jp,
      fromPlace: { address: "日本、東京都" },
      mode: "train",
      bufferMinutes: 0,
    });
    assert.equal(named.json.error, "transit_unavailable_japan");
    const drive = await travel({
      toEventId: jp,
      fromPlace: SHIBUYA,
      mode: "drive",
      bufferMinutes: 10,
    });
    assert.equal(drive.status, 201, drive.text);
    await svc.call("DELETE", `/api/events/${drive.json.id}`, { token: alex });
  } finally {
    await svc.hook("knobs", { jpTransit: true });
  }

  const refusals = [
    [
      {
        toEventId: "nope",
        fromPlace: SHIBUYA,
        mode: "train",
        bufferMinutes: 0,
      },
      404,
      "event_not_found",
    ],
    [
      { toEventId: jp, fromEventId: "nope", mode: "train", bufferMinutes: 0 },
      404,
      "event_not_found",
    ],
    [
      { toEventId: id, fromPlace: SHIBUYA, mode: "train", bufferMinutes: 0 },
      422,
      "no_route",
    ],
    [
      {
        toEventId: jp,
        fromPlace: { label: "Nowhere" },
        mode: "train",
        bufferMinutes: 0,
      },
      422,
      "no_route",
    ],
    [{ toEventId: jp, fromPlace: SHIBUYA, mode: "fly", bufferMinutes: 0 }, 400],
    [
      { toEventId: jp, fromPlace: SHIBUYA, mode: "train", bufferMinutes: -5 },
      400,
    ],
    [
      { toEventId: jp, fromPlace: SHIBUYA, mode: "train", bufferMinutes: 7.5 },
      400,
    ],
    [
      {
        toEventId: jp,
        fromPlace: { lat: 95, lng: 0 },
        mode: "train",
        bufferMinutes: 0,
      },
      400,
    ],
    [
      {
        toEventId: jp,
        fromPlace: { lat: "35", lng: 139 },
        mode: "train",
        bufferMinutes: 0,
      },
      400,
    ],
    [
      {
        toEventId: jp,
        fromPlace: { lat: 35 },
        mode: "train",
        bufferMinutes: 0,
      },
      400,
    ],
    [{ toEventId: jp, mode: "train", bufferMinutes: 0 }, 400],
    [
      {
        toEventId: jp,
        fromPlace: SHIBUYA,
        fromEventId: id,
        mode: "train",
        bufferMinutes: 0,
      },
      400,
    ],
    [{ toEventId: jp, fromEventId: jp, mode: "train", bufferMinutes: 0 }, 400],
    [{ fromPlace: SHIBUYA, mode: "train" }, 400],
    [[], 400],
  ];
  for (const [body, status, error] of refusals) {
    const r = await travel(body);
    assert.equal(r.status, status, JSON.stringify(body) + " " + r.text);
    if (error) assert.equal(r.json.error, error);
    else assert.ok(r.json.error.length > 10, r.text);
  }
  const notJson = await svc.call("POST", "/api/travel", {
    token: alex,
    body: "{oops",
    headers: { "content-type": "application/json" },
  });
  assert.equal(notJson.status, 400);
  assert.equal(await snapshot(), before);
});
