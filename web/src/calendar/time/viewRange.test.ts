import { describe, expect, it } from "vitest";
import { inViewRange, stepAnchor, viewRange, type ViewKind } from "./index";

describe("view ranges", () => {
  it.each<[ViewKind, string, string, number]>([
    ["day", "2026-02-14", "2026-02-14", 1],
    ["3days", "2026-02-14", "2026-02-14", 3],
    ["week", "2026-02-14", "2026-02-09", 7],
    ["month", "2026-02-14", "2026-01-26", 42],
    ["month", "2026-06-15", "2026-06-01", 42],
    ["year", "2026-02-14", "2026-01-01", 0],
  ])("%s view at %s starts %s over %i days", (view, anchor, start, days) => {
    expect(viewRange(view, anchor)).toEqual({ start, days });
  });

  it.each<[ViewKind, string, number, string]>([
    ["day", "2026-02-28", 1, "2026-03-01"],
    ["day", "2026-03-01", -1, "2026-02-28"],
    ["3days", "2026-02-14", 1, "2026-02-17"],
    ["3days", "2026-02-14", -1, "2026-02-11"],
    ["week", "2026-02-14", 1, "2026-02-21"],
    ["week", "2026-01-02", -1, "2025-12-26"],
    ["month", "2026-01-31", 1, "2026-02-01"],
    ["month", "2026-03-31", -1, "2026-02-01"],
    ["month", "2026-12-10", 1, "2027-01-01"],
    ["year", "2026-05-20", 1, "2027-05-01"],
    ["year", "2026-05-20", -1, "2025-05-01"],
  ])("%s view pages from %s by %i to %s", (view, anchor, step, want) => {
    expect(stepAnchor(view, anchor, step)).toBe(want);
  });

  it.each<[ViewKind, string, string, boolean]>([
    ["day", "2026-02-14", "2026-02-14", true],
    ["day", "2026-02-14", "2026-02-15", false],
    ["3days", "2026-02-14", "2026-02-16", true],
    ["3days", "2026-02-14", "2026-02-17", false],
    ["week", "2026-02-14", "2026-02-09", true],
    ["week", "2026-02-14", "2026-02-15", true],
    ["week", "2026-02-14", "2026-02-16", false],
    ["week", "2026-02-14", "2026-02-08", false],
    ["month", "2026-02-14", "2026-01-26", true],
    ["month", "2026-02-14", "2026-03-08", true],
    ["month", "2026-02-14", "2026-03-09", false],
    ["year", "2026-02-14", "2026-12-31", true],
    ["year", "2026-02-14", "2027-01-01", false],
  ])("%s view at %s holds %s: %s", (view, anchor, date, want) => {
    expect(inViewRange(view, anchor, date)).toBe(want);
  });
});
