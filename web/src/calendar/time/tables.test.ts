import { describe, expect, it } from "vitest";
import { cityRows, cityZones } from "./cityTable.generated";
import citySource from "./cityTable.generated.ts?raw";
import { cityTable, isValidZone, zoneAbbreviations, zoneAliases, zoneCoordinates } from "./index";

describe("built-in tables", () => {
  it("holds every principal location of zone.tab with two-decimal coordinates", () => {
    const zones = Object.keys(zoneCoordinates);
    expect(zones).toHaveLength(418);
    for (const z of [
      "America/Coyhaique",
      "America/Ciudad_Juarez",
      "Europe/Kyiv",
      "Pacific/Kanton",
    ]) {
      expect(zones).toContain(z);
    }
    expect(zoneCoordinates["Asia/Tokyo"]).toEqual({ lat: 35.65, lng: 139.74 });
    expect(zoneCoordinates["America/Los_Angeles"]).toEqual({ lat: 34.05, lng: -118.24 });
    expect(zoneCoordinates["America/Sao_Paulo"]).toEqual({ lat: -23.53, lng: -46.62 });
    for (const { lat, lng } of Object.values(zoneCoordinates)) {
      expect(Math.abs(lat)).toBeLessThanOrEqual(90);
      expect(Math.abs(lng)).toBeLessThanOrEqual(180);
      expect(Math.round(lat * 100) / 100).toBe(lat);
    }
  });

  it("keeps the abbreviation and alias tables whole", () => {
    expect(Object.keys(zoneAbbreviations)).toHaveLength(24);
    expect(Object.keys(zoneAliases)).toHaveLength(29);
    for (const zone of [...Object.keys(zoneAbbreviations), ...Object.values(zoneAliases)]) {
      expect(isValidZone(zone), zone).toBe(true);
    }
  });

  it("stores the cities compactly, largest first, with the count in the header", () => {
    const header = citySource.slice(0, 400);
    expect(header).toContain(`// ${cityRows.length} cities with at least 15000 people`);
    expect(cityRows.length).toBeGreaterThan(20000);
    expect(cityRows.findIndex((r, i) => i > 0 && r[5] > cityRows[i - 1][5])).toBe(-1);
    expect(cityRows.every((r) => r[5] >= 15000 && /^[A-Z]{2}$/.test(r[3]))).toBe(true);
    expect(cityRows.every((r) => r[2] !== r[1])).toBe(true); // equal ascii names are stored as 0
    expect(new Set(cityRows.map((r) => r[0])).size).toBe(cityRows.length);
    expect(new Set(cityRows.map((r) => r[4])).size).toBe(cityZones.length);
  });

  it("expands the rows once into records", async () => {
    const cities = await cityTable();
    expect(await cityTable()).toBe(cities);
    expect(cities).toHaveLength(cityRows.length);
    const zurich = cities.find((c) => c.name === "Zürich");
    expect(zurich).toMatchObject({ ascii: "Zurich", country: "CH", zone: "Europe/Zurich" });
    const tokyo = cities.find((c) => c.name === "Tokyo");
    expect(tokyo).toMatchObject({ ascii: "Tokyo", country: "JP", zone: "Asia/Tokyo" });
    expect(tokyo!.pop).toBeGreaterThan(8_000_000);
  });
});
