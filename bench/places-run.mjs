// Driver of bench/places.sh: starts the service with the demo fixture, then
// times autocomplete and travel requests. Prefixes are drawn with a fixed seed
// from the names the gazetteer itself suggests, so every run asks the same.
import { startService } from "../apps/cloud/tests/blackbox/helpers.mjs";

const PREFIXES = 1000;
const TRIPS = 300;

function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

const pct = (sorted, p) =>
  sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
const ms = (v) => v.toFixed(2);

async function timed(fn) {
  const t0 = process.hrtime.bigint();
  await fn();
  return Number(process.hrtime.bigint() - t0) / 1e6;
}

const svc = await startService({ demo: false });
try {
  await svc.hook("seed", { fixture: "demo" });
  const token = await svc.session("alex.morgan@example.com");
  const me = await svc.call("GET", "/api/me", { token });
  const calendarId = me.json.accounts[0].calendars.find(
    (c) => c.accessRole === "owner",
  ).id;

  // Names to draw prefixes from: whatever two-letter seeds bring back.
  const names = new Set();
  for (const seed of [
    "to",
    "sa",
    "ne",
    "lo",
    "pa",
    "os",
    "se",
    "ma",
    "ka",
    "be",
    "ch",
    "sh",
    "de",
    "ba",
    "al",
  ]) {
    const r = await svc.call(
      "GET",
      `/api/places/autocomplete?q=${seed}&session=bench`,
      { token },
    );
    for (const s of r.json.suggestions) names.add(s.mainText);
  }
  const pool = [...names].filter((n) => n.length >= 3);
  const next = rng(20260315);
  const prefixes = Array.from({ length: PREFIXES }, () => {
    const name = pool[Math.floor(next() * pool.length)];
    const len = 3 + Math.floor(next() * 6);
    return name.slice(0, len);
  });

  // The floor: the same connection answering a request that does no work.
  const floor = [];
  for (let i = 0; i < 200; i++)
    floor.push(await timed(() => svc.call("GET", "/api/settings", { token })));
  floor.sort((a, b) => a - b);
  console.log(`places_request_floor_p50_ms: ${ms(pct(floor, 50))}`);

  const search = [];
  for (const q of prefixes) {
    search.push(
      await timed(() =>
        svc.call(
          "GET",
          `/api/places/autocomplete?q=${encodeURIComponent(q)}&session=bench`,
          { token },
        ),
      ),
    );
  }
  search.sort((a, b) => a - b);
  console.log(`places_autocomplete_p50_ms: ${ms(pct(search, 50))}`);
  console.log(`places_autocomplete_p99_ms: ${ms(pct(search, 99))}`);
  console.log(
    `places_autocomplete_p99_budget_ratio: ${(pct(search, 99) / 5).toFixed(2)}`,
  );

  const made = await svc.call("POST", "/api/events", {
    token,
    body: {
      calendarId,
      title: "Bench destination",
      allDay: false,
      start: "2026-03-05T12:00:00",
      end: "2026-03-05T13:00:00",
      tz: "Asia/Tokyo",
      location: "Tokyo Station",
      place: {
        placeId: "poi:tokyo-station",
        name: "Tokyo Station",
        lat: 35.6812,
        lng: 139.7671,
      },
    },
  });
  const modes = ["train", "bus", "drive", "walk"];
  const trips = [];
  for (let i = 0; i < TRIPS; i++) {
    const body = {
      toEventId: made.json.id,
      fromPlace: {
        label: "Home",
        lat: 35.6 + next() * 0.1,
        lng: 139.6 + next() * 0.1,
      },
      mode: modes[i % modes.length],
      bufferMinutes: 10,
    };
    trips.push(
      await timed(() => svc.call("POST", "/api/travel", { token, body })),
    );
  }
  trips.sort((a, b) => a - b);
  console.log(`places_travel_p50_ms: ${ms(pct(trips, 50))}`);
  console.log(`places_travel_p99_ms: ${ms(pct(trips, 99))}`);
  console.log(
    `places_travel_p99_budget_ratio: ${(pct(trips, 99) / 20).toFixed(2)}`,
  );
} finally {
  await svc.stop();
}
