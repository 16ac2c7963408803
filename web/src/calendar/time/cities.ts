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
  return rows.map(([id, name, ascii, country, zone, pop]) => ({
    id,
    name,
    ascii: ascii === 0 ? name : ascii,
    country,
    zone: zones[zone],
    pop,
  }));
}

let expanded: Promise<readonly City[]> | undefined;

/**
 * The GeoNames city table, largest first. Its data lives in a chunk of its own
 * that is loaded on first call; the expanded list is kept for the life of the page.
 */
export function cityTable(): Promise<readonly City[]> {
  expanded ??= import("./cityTable.generated").then(
    (m) => expandCityTable(m.cityRows, m.cityZones),
    (error: unknown) => {
      expanded = undefined; // let a later call retry
      throw error;
    },
  );
  return expanded;
}

export interface FoldedCities {
  names: string[];
  asciis: string[];
  /**
   * Every city's folded name, and its folded ASCII name when different, each
   * after a line feed, in table order; native substring search over one text
   * is far quicker than testing each city in turn.
   */
  text: string;
  /** Offset in `text` where each city's first line feed stands. */
  starts: Int32Array;
}

const foldedLists = new WeakMap<readonly City[], FoldedCities>();

/** Folded names of a city list, computed once per list and kept beside it. */
export function foldedCityIndex(cities: readonly City[]): FoldedCities {
  let folded = foldedLists.get(cities);
  if (!folded) {
    // Folding one joined text is much cheaper than folding each name; line feeds
    // survive folding, so the text splits back into the same fields.
    const line = (text: string) => (text.includes("\n") ? text.replaceAll("\n", " ") : text);
    const raw = cities
      .map((c) =>
        c.ascii === c.name ? `\n${line(c.name)}` : `\n${line(c.name)}\n${line(c.ascii)}`,
      )
      .join("");
    const text = foldText(raw);
    const fields = text.split("\n");
    const names: string[] = new Array<string>(cities.length);
    const asciis: string[] = new Array<string>(cities.length);
    const starts = new Int32Array(cities.length);
    let field = 1;
    let offset = 0;
    for (let i = 0; i < cities.length; i++) {
      starts[i] = offset;
      const name = fields[field++];
      names[i] = name;
      offset += 1 + name.length;
      if (cities[i].ascii === cities[i].name) {
        asciis[i] = name;
      } else {
        asciis[i] = fields[field++];
        offset += 1 + asciis[i].length;
      }
    }
    folded = { names, asciis, text, starts };
    foldedLists.set(cities, folded);
  }
  return folded;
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
