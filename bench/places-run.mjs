// Driver of bench/places.sh: times the service's start, then starts it with
// the demo fixture and times the first look-up (it builds the gazetteer's
// index), then autocomplete and travel requests. Prefixes are drawn with a fixed seed from
// the names the gazetteer itself suggests, so every run asks the same.
import { spawn } from "node:child_process";
import { readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import {
  BIN,
  startService,
  tempDir,
} from "../apps/cloud/tests/blackbox/helpers.mjs";

const PREFIXES = 1000;

// Place names as people type them (typos, other languages and scripts) and the
// first suggestion that makes the search useful: its main text and the end of
// its secondary text.
// prettier-ignore
const TYPED = [
  ["Londn", "London", "United Kingdom"], ["Lodnon", "London", "United Kingdom"],
  ["München", "Munich", "Germany"], ["Москва", "Moscow", "Russia"], ["Tokio", "Tokyo", "Japan"],
  ["Paris", "Paris", "France"], ["Tokyo", "Tokyo", "Japan"], ["Nueva York", "New York City", "United States"],
  ["Berlin", "Berlin", "Germany"], ["Wien", "Vienna", "Austria"], ["Lisboa", "Lisbon", "Portugal"],
  ["Roma", "Rome", "Italy"], ["Cologne", "Köln", "Germany"], ["Praha", "Prague", "Czechia"],
  ["Warszawa", "Warsaw", "Poland"], ["Pekin", "Beijing", "China"], ["北京", "Beijing", "China"],
  ["서울", "Seoul", "South Korea"], ["大阪", "Osaka", "Japan"], ["京都", "Kyoto", "Japan"],
  ["Sydeny", "Sydney", "Australia"], ["San Fransisco", "San Francisco", "United States"],
  ["Bombay", "Mumbai", "India"], ["Zurich", "Zürich", "Switzerland"], ["Edinbrugh", "Edinburgh", "United Kingdom"],
  ["København", "Copenhagen", "Denmark"], ["Amsterdm", "Amsterdam", "Netherlands"],
  ["Barcelnoa", "Barcelona", "Spain"], ["Tokyo Station", "Tokyo Station", "1 Chome−9−1"],
  ["Marunouchi Build", "Marunouchi Building", "2 Chome−4−1"],
];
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

// CPU time a process has used, in ms (utime and stime are in 10 ms ticks).
function cpuMs(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return (Number(fields[11]) + Number(fields[12])) * 10;
}

// Wall and CPU time from spawn to the "listening" line: once on a fresh
// database (the gazetteer's rows are written) and then on the same one.
async function timedStart(db) {
  const t0 = process.hrtime.bigint();
  const child = spawn(BIN, ["--listen", "127.0.0.1:0", "--db", db], {
    stdio: ["ignore", "ignore", "pipe"],
  });
  let log = "";
  await new Promise((resolve, reject) => {
    child.stderr.on("data", (d) => {
      log += d;
      if (/listening on/.test(log)) resolve();
    });
    child.on("exit", (code) =>
      reject(new Error(`service exited with ${code}:\n${log}`)),
    );
  });
  const wall = Number(process.hrtime.bigint() - t0) / 1e6;
  const cpu = cpuMs(child.pid);
  const exited = new Promise((r) => child.on("exit", r));
  child.kill("SIGTERM");
  await exited;
  return { wall, cpu };
}

const startDir = tempDir();
try {
  const db = join(startDir, "cloud.sqlite");
  const fresh = await timedStart(db);
  const again = [];
  for (let i = 0; i < 3; i++) again.push(await timedStart(db));
  again.sort((a, b) => a.cpu - b.cpu);
  console.log(`places_start_fresh_db_wall_ms: ${ms(fresh.wall)}`);
  console.log(`places_start_fresh_db_cpu_ms: ${fresh.cpu}`);
  console.log(`places_start_wall_ms: ${ms(again[1].wall)}`);
  console.log(`places_start_cpu_ms: ${again[1].cpu}`);
} finally {
  rmSync(startDir, { recursive: true, force: true });
}

const svc = await startService({ demo: false });
try {
  await svc.hook("seed", { fixture: "demo" });
  const token = await svc.session("alex.morgan@example.com");
  const me = await svc.call("GET", "/api/me", { token });
  const calendarId = me.json.accounts[0].calendars.find(
    (c) => c.accessRole === "owner",
  ).id;

  const firstAt = performance.now();
  await svc.call("GET", "/api/places/autocomplete?q=tok&session=bench", {
    token,
  });
  console.log(
    `places_first_autocomplete_ms: ${ms(performance.now() - firstAt)}`,
  );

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
  const floorCpu = cpuMs(svc.child.pid);
  for (let i = 0; i < 200; i++)
    floor.push(await timed(() => svc.call("GET", "/api/settings", { token })));
  const floorCpuPer = (cpuMs(svc.child.pid) - floorCpu) / 200;
  floor.sort((a, b) => a - b);
  console.log(
    `places_request_floor_service_cpu_ms_per_request: ${ms(floorCpuPer)}`,
  );
  console.log(`places_request_floor_p50_ms: ${ms(pct(floor, 50))}`);

  const search = [];
  const searchCpu = cpuMs(svc.child.pid);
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
  // The service's own CPU per request: less swayed by other load than latency.
  const searchCpuPer = (cpuMs(svc.child.pid) - searchCpu) / prefixes.length;
  search.sort((a, b) => a - b);
  console.log(
    `places_autocomplete_service_cpu_ms_per_request: ${ms(searchCpuPer)}`,
  );
  console.log(`places_autocomplete_p50_ms: ${ms(pct(search, 50))}`);
  console.log(`places_autocomplete_p99_ms: ${ms(pct(search, 99))}`);
  console.log(
    `places_autocomplete_p99_budget_ratio: ${(pct(search, 99) / 5).toFixed(2)}`,
  );

  let useful = 0;
  for (const [q, main, end] of TYPED) {
    const r = await svc.call(
      "GET",
      `/api/places/autocomplete?q=${encodeURIComponent(q)}&session=bench`,
      { token },
    );
    const first = r.json?.suggestions?.[0];
    if (first?.mainText === main && first.secondaryText.endsWith(end))
      useful += 1;
    else
      console.log(
        `# place search not useful: ${q} → ${first?.mainText ?? "nothing"}`,
      );
  }
  console.log(`places_search_useful: ${useful}/${TYPED.length}`);
  console.log(
    `places_search_useful_share: ${(useful / TYPED.length).toFixed(3)}`,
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
  const tripsCpu = cpuMs(svc.child.pid);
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
  const tripsCpuPer = (cpuMs(svc.child.pid) - tripsCpu) / TRIPS;
  trips.sort((a, b) => a - b);
  console.log(`places_travel_service_cpu_ms_per_request: ${ms(tripsCpuPer)}`);
  console.log(`places_travel_p50_ms: ${ms(pct(trips, 50))}`);
  console.log(`places_travel_p99_ms: ${ms(pct(trips, 99))}`);
  console.log(
    `places_travel_p99_budget_ratio: ${(pct(trips, 99) / 20).toFixed(2)}`,
  );
} finally {
  await svc.stop();
}
