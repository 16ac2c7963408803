import { beforeAll, describe, expect, it } from "vitest";
import {
  cityTable,
  foldedCityIndex,
  foldedCityName,
  scanCities,
  foldText,
  formatUtcOffset,
  parseOffsetQuery,
  searchZones,
  zoneCity,
  zoneLabel,
  type City,
  type FoldedCities,
} from "./index";

const WINTER = "2026-01-15T12:00:00Z";
const SUMMER = "2026-07-15T12:00:00Z";
let cities: readonly City[];

// The first load transforms a large generated module, which can be slow on a busy machine.
beforeAll(async () => {
  cities = await cityTable();
}, 120_000);

describe("zone names", () => {
  it.each([
    ["America/Argentina/Buenos_Aires", "Buenos Aires", "Buenos Aires"],
    ["Asia/Tokyo", "Tokyo", "JST"],
    ["Europe/London", "London", "GMT"],
    ["Asia/Shanghai", "Shanghai", "CST"],
    ["UTC", "UTC", "UTC"],
    ["Asia/Ho_Chi_Minh", "Ho Chi Minh", "Ho Chi Minh"],
  ])("%s is the city %s, labelled %s", (zone, city, label) => {
    expect(zoneCity(zone)).toBe(city);
    expect(zoneLabel(zone)).toBe(label);
  });

  it.each([
    [540, "UTC+9"],
    [330, "UTC+5:30"],
    [-180, "UTC-3"],
    [-210, "UTC-3:30"],
    [0, "UTC+0"],
    [345, "UTC+5:45"],
    [-570, "UTC-9:30"],
  ])("formatUtcOffset(%i) is %s", (minutes, text) => {
    expect(formatUtcOffset(minutes)).toBe(text);
  });

  it.each([
    ["Zürich", "zurich"],
    ["São Paulo", "sao paulo"],
    ["Kraków", "krakow"],
    ["İstanbul", "istanbul"],
    ["ŁÓDŹ", "łodz"], // Ł has no decomposition; only combining marks go
  ])("foldText(%s) is %s", (text, folded) => {
    expect(foldText(text)).toBe(folded);
  });

  it.each([
    ["+9", 540],
    ["utc-3:30", -210],
    ["gmt+0530", 330],
    ["+5:30", 330],
    ["-0:30", -30],
    ["utc +1", 60],
    ["+545", 345],
    ["+5:15", undefined],
    ["9", undefined],
    ["utc", undefined],
  ])("offset query %j means %s", (query, minutes) => {
    expect(parseOffsetQuery(query)).toBe(minutes);
  });
});

describe("searchZones", () => {
  const zonesOf = (q: string, now = WINTER) => searchZones(q, now, { cities }).map((m) => m.zone);

  it.each([
    ["pst", "America/Los_Angeles"],
    ["PST ", "America/Los_Angeles"],
    ["cst", "America/Chicago"],
    ["CST", "America/Chicago"],
    ["ist", "Asia/Kolkata"],
    ["bst", "Europe/London"],
    ["utc", "UTC"],
  ])("alias %j puts %s first", (query, zone) => {
    expect(zonesOf(query)[0]).toBe(zone);
  });

  it("describes an alias match fully", () => {
    expect(searchZones("cst", WINTER)[0]).toEqual({
      zone: "America/Chicago",
      city: "Chicago",
      label: "CT",
      offsetText: "UTC-6",
    });
  });

  it.each(["+5:30", "utc+0530", "UTC+5:30", "gmt +530"])("%s lists zones at UTC+5:30", (q) => {
    const found = searchZones(q, WINTER, { cities });
    expect(found[0]).toMatchObject({ zone: "Asia/Kolkata", label: "IST", offsetText: "UTC+5:30" });
    expect(found.every((m) => m.offsetText === "UTC+5:30")).toBe(true);
  });

  it("never confuses thirty minutes with zero", () => {
    const found = searchZones("+0:30", WINTER, { cities });
    expect(found.map((m) => m.zone)).not.toContain("UTC");
    expect(found.every((m) => m.offsetText === "UTC+0:30")).toBe(true);
  });

  it.each([
    ["+9", WINTER, "UTC+9", "Asia/Tokyo"],
    ["UTC-3:30", WINTER, "UTC-3:30", "America/St_Johns"],
    ["utc-3", WINTER, "UTC-3", "America/Sao_Paulo"],
    ["+1", WINTER, "UTC+1", "Europe/Paris"],
    ["+1", SUMMER, "UTC+1", "Europe/London"], // offsets are those in force at now
    ["-4", SUMMER, "UTC-4", "America/New_York"],
  ])("%s at %s lists zones at %s, with %s", (q, now, offsetText, zone) => {
    const found = searchZones(q, now, { cities });
    expect(found.length).toBeGreaterThan(0);
    expect(found.every((m) => m.offsetText === offsetText)).toBe(true);
    expect(found.map((m) => m.zone)).toContain(zone);
  });

  it("walks the labelled zones first in an offset search", () => {
    expect(zonesOf("+1").slice(0, 5)).toEqual([
      "Europe/Paris",
      "Europe/Berlin",
      "Europe/Madrid",
      "Europe/Rome",
      "Europe/Amsterdam",
    ]);
  });

  it("finds cities through folded names, largest first", () => {
    const zurich = searchZones("zurich", WINTER, { cities })[0];
    expect(zurich).toMatchObject({
      zone: "Europe/Zurich",
      city: "Zürich",
      country: "CH",
      offsetText: "UTC+1",
    });
    expect(typeof zurich.id).toBe("number");
    expect(searchZones("ZÜRICH", WINTER, { cities })[0].city).toBe("Zürich");
    expect(searchZones("sao paulo", WINTER, { cities })[0]).toMatchObject({
      city: "São Paulo",
      label: "BRT",
    });
  });

  it("lists prefix matches before inner matches", () => {
    const found = searchZones("york", WINTER, { cities });
    const firstInner = found.findIndex((m) => !foldText(m.city).startsWith("york"));
    expect(firstInner).toBeGreaterThan(0);
    expect(found.slice(firstInner).some((m) => m.city === "New York City")).toBe(true);
  });

  it("lists the city of Tokyo and not also the zone", () => {
    const found = searchZones("tokyo", WINTER, { cities });
    expect(found[0]).toMatchObject({ city: "Tokyo", country: "JP", label: "JST" });
    expect(found.filter((m) => m.id === undefined && m.zone === "Asia/Tokyo")).toEqual([]);
  });

  it("finds zones by name when no city carries it", () => {
    const found = searchZones("america/argentina", WINTER, { cities });
    expect(found.length).toBeGreaterThan(1);
    expect(found.every((m) => m.zone.startsWith("America/Argentina/"))).toBe(true);
    expect(searchZones("buenos", WINTER)[0]).toMatchObject({
      zone: "America/Argentina/Buenos_Aires",
      city: "Buenos Aires",
    });
  });

  it("returns each city and each zone at most once, and never more than the limit", () => {
    for (const q of ["a", "san", "+1", "europe", "new"]) {
      const found = searchZones(q, WINTER, { cities });
      expect(found.length).toBeLessThanOrEqual(12);
      const zoneKeys = found.filter((m) => m.id === undefined).map((m) => m.zone);
      expect(new Set(zoneKeys).size).toBe(zoneKeys.length);
      const ids = found.filter((m) => m.id !== undefined).map((m) => m.id);
      expect(new Set(ids).size).toBe(ids.length);
    }
    expect(searchZones("a", WINTER, { cities })).toHaveLength(12);
    expect(searchZones("a", WINTER, { cities, limit: 3 })).toHaveLength(3);
  });

  it("gives nothing for an empty or unknown query", () => {
    expect(searchZones("   ", WINTER, { cities })).toEqual([]);
    expect(searchZones("qqqzzzxx", WINTER, { cities })).toEqual([]);
  });

  it("skips zones the platform cannot convert", () => {
    const found = searchZones("+9", WINTER, { zones: ["Mars/Olympus", "Asia/Seoul"] });
    expect(found.map((m) => m.zone)).toEqual(["Asia/Tokyo", "Asia/Seoul"]);
    expect(searchZones("mars", WINTER, { zones: ["Mars/Olympus"] })).toEqual([]);
  });
});

describe("city scan", () => {
  let folds: [string, string][] | undefined;
  const plainFolds = () => (folds ??= cities.map((c) => [foldText(c.name), foldText(c.ascii)]));

  // Both name fields of each city, read back out of the folded text.
  const fieldsOf = (folded: FoldedCities, i: number) => {
    const end = i + 1 < folded.starts.length ? folded.starts[i + 1] : folded.text.length;
    return folded.text.slice(folded.starts[i] + 1, end).split("\n");
  };

  it("ships names folded exactly as foldText folds them", () => {
    const folded = foldedCityIndex(cities);
    const wrong = cities.findIndex((c, i) => {
      const [name, ascii = name] = fieldsOf(folded, i);
      return name !== foldText(c.name) || ascii !== foldText(c.ascii);
    });
    expect(wrong).toBe(-1);
    expect(foldedCityName(folded, 0)).toBe(foldText(cities[0].name));
    expect(foldedCityIndex(cities)).toBe(folded);
  });

  it("folds a list of its own the same way", () => {
    const own: City[] = [
      { id: 1, name: "Zürich", ascii: "Zurich", country: "CH", zone: "Europe/Zurich", pop: 1 },
      { id: 2, name: "Łódź", ascii: "Lodz", country: "PL", zone: "Europe/Warsaw", pop: 1 },
      { id: 3, name: "Oslo", ascii: "Oslo", country: "NO", zone: "Europe/Oslo", pop: 1 },
    ];
    const folded = foldedCityIndex(own);
    expect(own.map((_, i) => fieldsOf(folded, i))).toEqual([
      ["zurich", "zurich"],
      ["łodz", "lodz"],
      ["oslo"],
    ]);
    expect(searchZones("lodz", WINTER, { cities: own }).map((m) => m.city)).toEqual(["Łódź"]);
  });

  it.each(["a", "san", "york", "zur", "o", "lo", "qqq", "ü", "-", "ch"])(
    "finds the same cities as testing each one for %j",
    (q) => {
      const folded = foldedCityIndex(cities);
      for (const prefix of [true, false]) {
        const want: number[] = [];
        const test = (s: string) => (prefix ? s.startsWith(q) : s.includes(q));
        plainFolds().forEach(([name, ascii], i) => {
          if (test(name) || test(ascii)) want.push(i);
        });
        const got: number[] = [];
        scanCities(folded, q, prefix, (i) => {
          got.push(i);
          return true;
        });
        expect(got).toEqual(want);
      }
    },
  );
});
