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
}

const foldedLists = new WeakMap<readonly City[], FoldedCities>();

/** Folded names of a city list, computed once per list and kept beside it. */
export function foldedCityIndex(cities: readonly City[]): FoldedCities {
  let folded = foldedLists.get(cities);
  if (!folded) {
    const names = cities.map((c) => foldText(c.name));
    folded = {
      names,
      asciis: cities.map((c, i) => (c.ascii === c.name ? names[i] : foldText(c.ascii))),
    };
    foldedLists.set(cities, folded);
  }
  return folded;
}
