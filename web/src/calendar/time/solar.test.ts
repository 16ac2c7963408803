import { describe, expect, it } from "vitest";
import { dayPhase, solarDay, solarDayForZone, type SolarDay } from "./index";

describe("solar days", () => {
  it.each([
    [80, 0, 0, 172, "polar-day"],
    [-80, 0, 0, 172, "polar-night"],
    [80, 0, 0, 355, "polar-night"],
    [-80, 0, 0, 355, "polar-day"],
    [0, 0, 0, 172, "normal"],
    [60, 25, 120, 172, "normal"],
  ])("lat %d lon %d offset %d on day %d is %s", (lat, lon, offset, day, kind) => {
    expect(solarDay(lat, lon, offset, day).kind).toBe(kind);
  });

  it("places sunrise and sunset around local solar noon", () => {
    const tokyo = solarDayForZone("Asia/Tokyo", "2026-06-21");
    expect(tokyo?.kind).toBe("normal");
    if (tokyo?.kind !== "normal") return;
    // Tokyo's June sunrise is about 04:25 and sunset about 19:00
    expect(tokyo.sunrise).toBeGreaterThan(255);
    expect(tokyo.sunrise).toBeLessThan(280);
    expect(tokyo.sunset).toBeGreaterThan(1130);
    expect(tokyo.sunset).toBeLessThan(1155);
  });

  it("uses the offset in force on the date", () => {
    const winter = solarDayForZone("Europe/London", "2026-01-15");
    const summer = solarDayForZone("Europe/London", "2026-07-15");
    if (winter?.kind !== "normal" || summer?.kind !== "normal") throw new Error("expected normal");
    const noon = (d: { sunrise: number; sunset: number }) => (d.sunrise + d.sunset) / 2;
    expect(noon(summer) - noon(winter)).toBeGreaterThan(50); // BST shifts solar noon an hour later
  });

  it("knows polar day and night for polar zones", () => {
    expect(solarDayForZone("Arctic/Longyearbyen", "2026-06-21")?.kind).toBe("polar-day");
    expect(solarDayForZone("Arctic/Longyearbyen", "2026-12-21")?.kind).toBe("polar-night");
  });

  it("has nothing for a zone without coordinates", () => {
    expect(solarDayForZone("UTC", "2026-06-21")).toBeUndefined();
    expect(solarDayForZone("Etc/GMT+5", "2026-06-21")).toBeUndefined();
  });
});

describe("day phases", () => {
  const normal: SolarDay = { kind: "normal", sunrise: 400, sunset: 1200 };
  const extreme: SolarDay = { kind: "normal", sunrise: 200, sunset: 1400 };
  it.each<[string, SolarDay | undefined, number, string]>([
    ["none", undefined, 359, "night"],
    ["none", undefined, 360, "morning"],
    ["none", undefined, 539, "morning"],
    ["none", undefined, 540, "day"],
    ["none", undefined, 1079, "day"],
    ["none", undefined, 1080, "evening"],
    ["none", undefined, 1319, "evening"],
    ["none", undefined, 1320, "night"],
    ["none", undefined, -1, "night"],
    ["none", undefined, 1440 + 600, "day"],
    ["polar day", { kind: "polar-day" }, 1100, "day"],
    ["polar day", { kind: "polar-day" }, 1140, "evening"],
    ["polar day", { kind: "polar-day" }, 300, "night"],
    ["polar night", { kind: "polar-night" }, 720, "night"],
    ["normal", normal, 399, "night"],
    ["normal", normal, 400, "morning"],
    ["normal", normal, 580, "day"],
    ["normal", normal, 1020, "evening"],
    ["normal", normal, 1200, "night"],
    ["clamped", extreme, 300, "night"], // sunrise held at 06:00
    ["clamped", extreme, 360, "morning"],
    ["clamped", extreme, 1140, "evening"], // sunset held at 22:00
    ["clamped", extreme, 1320, "night"],
  ])("%s solar data at minute %i is %s", (_, solar, minutes, phase) => {
    expect(dayPhase(minutes, solar)).toBe(phase);
  });
});
