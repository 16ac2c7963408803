import type { CityRow } from "./cityTable.generated";
import { foldText } from "./zoneNames";

export interface City {
  /** GeoNames id. */
  id: number;
  name: string;
  ascii: string;
  /** ISO 3166 two-letter code. */
  country: string;
  zone: string;
  pop: number;
}

export function expandCityTable(rows: readonly CityRow[], zones: readonly string[]): City[] {
  const cities = new Array<City>(rows.length);
  for (let i = 0; i < rows.length; i++) {
    const row = rows[i];
    const name = row[1];
    cities[i] = {
      id: row[0],
      name,
      ascii: row[2] === 0 ? name : row[2],
      country: row[3],
      zone: zones[row[4]],
      pop: row[5],
    };
  }
  return cities;
}

let expanded: Promise<readonly City[]> | undefined;

/**
 * The GeoNames city table, largest first. Its data lives in a chunk of its own
 * that is loaded on first call; the expanded list is kept for the life of the page.
 */
export function cityTable(): Promise<readonly City[]> {
  expanded ??= import("./cityTable.generated").then(
    (m) => {
      const cities = expandCityTable(m.cityRows, m.cityZones);
      // The chunk carries its names already folded; use them when they line up.
      const index = indexFoldedText(cities, m.cityFoldedText);
      if (index) foldedLists.set(cities, index);
      return cities;
    },
    (error: unknown) => {
      expanded = undefined; // let a later call retry
      throw error;
    },
  );
  return expanded;
}

export interface FoldedCities {
  /**
   * Each city in table order as a line feed and its folded name, plus a line
   * feed and its folded ASCII name when that differs from the name. Native
   * substring search over one text is far quicker than testing each city.
   */
  text: string;
  /** Offset in `text` of each city's first line feed. */
  starts: Int32Array;
}

const foldedLists = new WeakMap<readonly City[], FoldedCities>();

const hasOwnAscii = (c: City) => c.ascii !== c.name;
const oneLine = (text: string) => (text.includes("\n") ? text.replaceAll("\n", " ") : text);

/** Locates the cities in a folded text; undefined when the text does not fit the list. */
function indexFoldedText(cities: readonly City[], text: string): FoldedCities | undefined {
  const starts = new Int32Array(cities.length);
  let at = 0;
  for (let i = 0; i < cities.length; i++) {
    if (text[at] !== "\n") return undefined;
    starts[i] = at;
    for (let fields = hasOwnAscii(cities[i]) ? 2 : 1; fields > 0; fields--) {
      const next = text.indexOf("\n", at + 1);
      at = next < 0 ? text.length : next;
    }
  }
  return at === text.length ? { text, starts } : undefined;
}

/** Folded names of a city list, computed once per list and kept beside it. */
export function foldedCityIndex(cities: readonly City[]): FoldedCities {
  let folded = foldedLists.get(cities);
  if (!folded) {
    // Folding one joined text is cheaper than folding each name; line feeds
    // survive folding, so the cities can be found in it again.
    const raw = cities
      .map((c) =>
        hasOwnAscii(c) ? `\n${oneLine(c.name)}\n${oneLine(c.ascii)}` : `\n${oneLine(c.name)}`,
      )
      .join("");
    folded = indexFoldedText(cities, foldText(raw));
    if (!folded) throw new Error("folding changed the city list's line structure");
    foldedLists.set(cities, folded);
  }
  return folded;
}

/** The folded name of the city at an index of its list. */
export function foldedCityName(folded: FoldedCities, index: number): string {
  const start = folded.starts[index] + 1;
  const end = folded.text.indexOf("\n", start);
  return folded.text.slice(start, end < 0 ? folded.text.length : end);
}

function cityAt(starts: Int32Array, position: number): number {
  let lo = 0;
  let hi = starts.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (starts[mid] <= position) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

/**
 * Indices, in table order, of the cities whose folded name or folded ASCII name
 * starts with (`prefix`) or contains the folded query; stops once `visit` says so.
 */
export function scanCities(
  folded: FoldedCities,
  query: string,
  prefix: boolean,
  visit: (index: number) => boolean,
): void {
  if (query === "" || query.includes("\n")) return;
  const { text, starts } = folded;
  const needle = prefix ? `\n${query}` : query;
  let from = 0;
  for (;;) {
    const hit = text.indexOf(needle, from);
    if (hit < 0) return;
    const index = cityAt(starts, hit);
    if (!visit(index)) return;
    if (index + 1 >= starts.length) return;
    from = starts[index + 1];
  }
}
