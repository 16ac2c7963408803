// Measures the time toolkit in a real browser: zone search over the whole city
// table and the interval arithmetic the grid runs for every visible event.
import {
  cityTable,
  foldedCityIndex,
  searchZones,
  splitAcrossDays,
  zonedFromInstant,
} from "../../src/calendar/time";

const NOW = "2026-01-15T12:00:00Z";
const LATER_QUERIES = [
  "tok",
  "new y",
  "san",
  "london",
  "+9",
  "utc-3:30",
  "pst",
  "zurich",
  "são",
  "mumb",
  "ber",
  "qqqzz",
  "e",
  "america/",
  "kolkata",
  "cst",
];

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

async function run(): Promise<Record<string, number>> {
  // By the time anyone searches, the page has drawn a grid: the date library is warm.
  splitAcrossDays({ utc: NOW }, { utc: "2026-01-15T13:00:00Z" }, "2026-01-12", "Asia/Tokyo");
  zonedFromInstant(NOW, "Europe/Paris");

  const t0 = performance.now();
  // Fetching and compiling the table's chunk, then expanding its rows and folding its names.
  await import("../../src/calendar/time/cityTable.generated");
  const fetched = performance.now();
  const cities = await cityTable();
  const expanded = performance.now();
  foldedCityIndex(cities);
  const folded = performance.now();
  searchZones("zur", NOW, { cities });
  const first = performance.now();

  const later: number[] = [];
  for (let round = 0; round < 5; round++) {
    for (const q of LATER_QUERIES) {
      // Typing reveals a query one letter at a time; each prefix is a search.
      for (let n = 1; n <= q.length; n++) {
        const s = performance.now();
        searchZones(q.slice(0, n), NOW, { cities });
        later.push(performance.now() - s);
      }
    }
  }

  const zone = "America/New_York";
  const starts: string[] = [];
  const ends: string[] = [];
  for (let i = 0; i < 64; i++) {
    const start = Date.UTC(2026, 2, 2) + i * 3_700_000 * 7;
    starts.push(new Date(start).toISOString());
    ends.push(new Date(start + (30 + (i % 12) * 45) * 60_000).toISOString());
  }
  let ops = 0;
  const until = performance.now() + 1500;
  const begin = performance.now();
  while (performance.now() < until) {
    for (let k = 0; k < 50; k++, ops++) {
      const i = ops & 63;
      splitAcrossDays({ utc: starts[i] }, { utc: ends[i] }, "2026-03-02", zone, 7);
      zonedFromInstant(starts[i], zone);
    }
  }
  const elapsed = performance.now() - begin;

  return {
    // first query: expanding the rows, folding the names and searching
    time_zone_search_first_ms: first - fetched,
    time_city_expand_ms: expanded - fetched,
    time_city_fold_ms: folded - expanded,
    // the table's chunk itself (fetch and compile), which a caller can start early
    time_city_chunk_load_ms: fetched - t0,
    time_zone_search_median_ms: median(later),
    time_zone_search_p95_ms: [...later].sort((a, b) => a - b)[Math.floor(later.length * 0.95)],
    time_split_zoned_ops_per_s: (ops / elapsed) * 1000,
  };
}

declare global {
  interface Window {
    benchResult?: Record<string, number> | { error: string };
  }
}

run().then(
  (result) => (window.benchResult = result),
  (error: unknown) => (window.benchResult = { error: String(error) }),
);
