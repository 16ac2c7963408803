import { describe, expect, it } from "vitest";
import type { ZoneMatch } from "../time";
import { zoneDifference } from "./difference";
import { dropIndex, dropMarker, moveRow } from "./reorder";
import { bandOf, dragBand, dragMinutes, position, wallOf } from "./timeline";
import { addBlocked, addExtraZone, relabel, setPrimary, type ZoneSettings } from "./zoneSettings";

describe("zoneDifference", () => {
  it.each([
    ["Asia/Kolkata", "Europe/London", "2026-01-15T12:00:00Z", "+5.5h"],
    ["Europe/London", "Asia/Kolkata", "2026-01-15T12:00:00Z", "\u22125.5h"],
    ["Asia/Tokyo", "Europe/London", "2026-01-15T12:00:00Z", "+9h"],
    // Summer time changes the figure.
    ["Asia/Tokyo", "Europe/London", "2026-07-15T12:00:00Z", "+8h"],
    ["America/New_York", "Europe/London", "2026-01-15T12:00:00Z", "\u22125h"],
    ["Europe/Lisbon", "Europe/London", "2026-01-15T12:00:00Z", "same time"],
    ["Asia/Kathmandu", "UTC", "2026-01-15T12:00:00Z", "+5.8h"],
  ])("%s vs %s at %s → %s", (zone, ref, now, text) => {
    expect(zoneDifference(zone, ref, now)).toBe(text);
  });
});

describe("reordering rows", () => {
  it.each([
    // from, over, lower half → index
    [0, 0, false, null],
    [0, 0, true, null],
    [0, 1, false, null],
    [0, 1, true, 2],
    [0, 2, true, 3],
    [2, 0, false, 0],
    [2, 1, true, null],
    [2, 2, false, null],
    [1, 0, false, 0],
  ] as const)("dragging %i over %i (lower %s) → %s", (from, over, lower, index) => {
    expect(dropIndex(from, over, lower)).toBe(index);
  });

  it("marks the row at the index, or the last row when dropping behind it", () => {
    expect(dropMarker(0, 3)).toEqual({ row: 0, where: "drop-before" });
    expect(dropMarker(3, 3)).toEqual({ row: 2, where: "drop-after" });
    expect(dropMarker(null, 3)).toBeNull();
  });

  it.each([
    [0, 3, ["b", "c", "a"]],
    [0, 2, ["b", "a", "c"]],
    [2, 0, ["c", "a", "b"]],
    [1, 0, ["b", "a", "c"]],
  ] as const)("moving %i to %i", (from, index, out) => {
    expect(moveRow(["a", "b", "c"], from, index)).toEqual(out);
  });
});

const match = (zone: string, city: string, label?: string): ZoneMatch => ({
  zone,
  city,
  offsetText: "",
  ...(label ? { label } : {}),
});

describe("zone settings", () => {
  const base: ZoneSettings = {
    primaryTz: "Asia/Tokyo",
    primaryCity: null,
    gutters: [
      { zone: "Europe/London", label: "GMT" },
      { zone: "America/New_York", label: "ET" },
    ],
  };

  it("adds with the match's label, else the first 8 characters of its city", () => {
    const a = addExtraZone(base, match("Asia/Kolkata", "Bengaluru"));
    expect(a.gutters.at(-1)).toEqual({
      zone: "Asia/Kolkata",
      label: "Bengalur",
      city: "Bengaluru",
    });
    const b = addExtraZone(base, match("Europe/Paris", "Paris", "CET"));
    expect(b.gutters.at(-1)).toEqual({ zone: "Europe/Paris", label: "CET" });
  });

  it("refuses a fourth zone, the primary and a listed zone", () => {
    const full = addExtraZone(base, match("Europe/Paris", "Paris", "CET"));
    expect(addBlocked(full, "Asia/Tokyo", "Asia/Seoul")).toBe("full");
    expect(addBlocked(base, "Asia/Tokyo", "Asia/Tokyo")).toBe("primary");
    expect(addBlocked(base, "Asia/Tokyo", "Europe/London")).toBe("listed");
    expect(addBlocked(base, "Asia/Tokyo", "Asia/Seoul")).toBeNull();
  });

  it("making a listed zone primary puts the former primary first", () => {
    const s = setPrimary(
      { ...base, primaryCity: "Osaka" },
      "Asia/Tokyo",
      match("Europe/London", "London"),
    );
    expect(s).toEqual({
      primaryTz: "Europe/London",
      primaryCity: null,
      gutters: [
        { zone: "Asia/Tokyo", label: "JST", city: "Osaka" },
        { zone: "America/New_York", label: "ET" },
      ],
    });
  });

  it("making an unlisted zone primary drops the former primary", () => {
    const s = setPrimary(base, "Asia/Tokyo", match("America/Los_Angeles", "San Francisco"));
    expect(s).toEqual({
      primaryTz: "America/Los_Angeles",
      primaryCity: "San Francisco",
      gutters: base.gutters,
    });
  });

  it("clips labels to 8 characters", () => {
    expect(relabel(base, "Europe/London", "Headquarters").gutters[0].label).toBe("Headquar");
  });
});

describe("timeline band", () => {
  it("places the band on the reference day and clamps it", () => {
    expect(position("2026-03-02", "2026-03-02", "09:00")).toBe(540);
    expect(position("2026-03-02", "2026-03-03", "01:00")).toBe(1500);
    expect(position("2026-03-02", "2026-03-01", "23:00")).toBe(-60);
    expect(bandOf(540, 600)).toEqual({ start: 540, end: 600 });
    expect(bandOf(1380, 1500)).toEqual({ start: 1380, end: 1440 });
    expect(bandOf(-60, 60)).toEqual({ start: 0, end: 60 });
    expect(bandOf(1500, 1560)).toEqual({ start: 1440, end: 1440 });
  });

  it.each([
    // 9:00-10:00; drag right by 40 minutes of travel → 45 (nearest quarter)
    ["band", 40, { start: 585, end: 645 }],
    ["band", 2000, { start: 1380, end: 1440 }],
    ["band", -2000, { start: 0, end: 60 }],
    ["start", 120, { start: 585, end: 600 }],
    ["start", -600, { start: 0, end: 600 }],
    ["end", -120, { start: 540, end: 555 }],
    ["end", 900, { start: 540, end: 1440 }],
  ] as const)("%s by %i minutes of travel", (part, minutes, band) => {
    const delta = dragMinutes(minutes, 1440);
    expect(dragBand(part, { start: 540, end: 600 }, delta)).toEqual(band);
  });

  it("turns positions back into dates and times", () => {
    expect(wallOf("2026-03-02", 585)).toEqual({ date: "2026-03-02", time: "09:45" });
    expect(wallOf("2026-03-02", 1440)).toEqual({ date: "2026-03-03", time: "00:00" });
    expect(wallOf("2026-03-02", -30)).toEqual({ date: "2026-03-01", time: "23:30" });
  });
});
