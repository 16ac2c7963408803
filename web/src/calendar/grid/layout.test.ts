import { describe, expect, it } from "vitest";
import {
  anchoredScroll,
  cascadeThreshold,
  contentLines,
  dragSpan,
  drawnEnd,
  initialScroll,
  itemWidth,
  overlapLayout,
  packBars,
  passedThreshold,
  pinchZoom,
  placeItem,
  pointerMinute,
  readablePlacement,
  selectionSpan,
  stackingIndices,
  stepHourHeight,
  tooNarrowForText,
  wheelZoom,
} from "./layout";

const at = (h: number, m = 0) => h * 60 + m;

describe("overlapLayout", () => {
  const th = cascadeThreshold(44); // about 24.5 minutes

  it.each([
    {
      name: "starts within the threshold sit side by side",
      items: [
        { key: "a", start: at(9), end: at(10) },
        { key: "b", start: at(9, 5), end: at(10, 5) },
        { key: "c", start: at(9, 10), end: at(10, 10) },
      ],
      want: {
        a: { column: 0, columns: 3, cascade: false },
        b: { column: 1, columns: 3, cascade: false },
        c: { column: 2, columns: 3, cascade: false },
      },
    },
    {
      name: "starts clearly apart cascade",
      items: [
        { key: "a", start: at(9), end: at(11) },
        { key: "b", start: at(9, 30), end: at(11, 30) },
        { key: "c", start: at(10), end: at(12) },
      ],
      want: {
        a: { column: 0, columns: 3, cascade: true },
        b: { column: 1, columns: 3, cascade: true },
        c: { column: 2, columns: 3, cascade: true },
      },
    },
    {
      name: "an event starting at the cluster's end opens a new cluster",
      items: [
        { key: "a", start: at(9), end: at(10) },
        { key: "b", start: at(9), end: at(9, 30) },
        { key: "c", start: at(10), end: at(11) },
      ],
      want: {
        a: { column: 0, columns: 2, cascade: false },
        b: { column: 1, columns: 2, cascade: false },
        c: { column: 0, columns: 1, cascade: true },
      },
    },
    {
      name: "a freed column is reused inside the cluster",
      items: [
        { key: "long", start: at(9), end: at(12) },
        { key: "x", start: at(9), end: at(10) },
        { key: "y", start: at(10, 30), end: at(11) },
      ],
      want: {
        long: { column: 0, columns: 2, cascade: false },
        x: { column: 1, columns: 2, cascade: false },
        y: { column: 1, columns: 2, cascade: false },
      },
    },
  ])("$name", ({ items, want }) => {
    // Input order must not matter: the layout sorts by start, then longer first.
    const result = overlapLayout([...items].reverse(), th);
    expect(Object.fromEntries(result)).toEqual(want);
  });

  it("depends on the zoom: 9:00 and 9:20 cascade at 96 px but not at 44 px", () => {
    const items = [
      { key: "a", start: at(9), end: at(10) },
      { key: "b", start: at(9, 20), end: at(10) },
    ];
    expect(overlapLayout(items, cascadeThreshold(44)).get("b")?.cascade).toBe(false);
    expect(overlapLayout(items, cascadeThreshold(96)).get("b")?.cascade).toBe(true);
  });
});

describe("placeItem", () => {
  it.each([
    // side by side, k = 1, 2, 3
    [{ column: 0, columns: 1, cascade: false }, 0, "calc(0% + 2px)", "calc(100% - 18px)", false],
    [{ column: 0, columns: 2, cascade: false }, 0, "calc(0% + 2px)", "calc(50% - 11px)", false],
    [{ column: 1, columns: 2, cascade: false }, 0, "calc(50% + -5px)", "calc(50% - 11px)", false],
    [
      { column: 2, columns: 3, cascade: false },
      0,
      "calc(66.667% + 2px)",
      "calc(33.333% - 4px)",
      false,
    ],
    // the free-overlap inset shifts and narrows a busy item and marks it overlaid
    [{ column: 0, columns: 1, cascade: false }, 10, "calc(0% + 12px)", "calc(100% - 28px)", true],
    // cascade levels
    [{ column: 0, columns: 3, cascade: true }, 0, "2px", "calc(100% - 16px)", false],
    [{ column: 2, columns: 3, cascade: true }, 0, "34px", "calc(100% - 58px)", true],
    [{ column: 1, columns: 2, cascade: true }, 10, "28px", "calc(100% - 47px)", true],
  ])("%o inset %i → left %s width %s", (slot, inset, left, width, overlaid) => {
    expect(placeItem(slot, inset)).toEqual({ left, width, overlaid });
  });
});

describe("items too narrow for text", () => {
  // A 168-pixel day column: the week view in a 1280-pixel window.
  it.each([
    [{ column: 0, columns: 1, cascade: false }, 0, 168, false],
    [{ column: 3, columns: 10, cascade: false }, 0, 168, false], // 12.8 px: one pixel of text
    [{ column: 3, columns: 11, cascade: false }, 0, 168, true], // 11.3 px: padding only
    [{ column: 3, columns: 11, cascade: false }, 10, 1100, false], // the day view is wider
    [{ column: 0, columns: 60, cascade: false }, 0, 168, true], // narrower than nothing
    [{ column: 7, columns: 9, cascade: true }, 0, 168, true], // 168 − (2 + 112 + 14 + 35) = 5
    [{ column: 5, columns: 9, cascade: true }, 0, 168, false], // 47
    // nothing laid out yet: never narrow, so everything is drawn in full
    [{ column: 0, columns: 60, cascade: false }, 0, 0, false],
  ])("%o inset %i in %i px → %s", (slot, inset, columnWidth, narrow) => {
    expect(tooNarrowForText(itemWidth(slot, inset), columnWidth)).toBe(narrow);
  });

  it("agrees with the CSS width of the item", () => {
    for (const slot of [
      { column: 1, columns: 2, cascade: false },
      { column: 2, columns: 3, cascade: true },
    ]) {
      const w = itemWidth(slot, 10);
      const css = placeItem(slot, 10).width;
      expect(css).toContain(`${w.px}px`);
      expect(css).toMatch(
        slot.cascade ? /^calc\(100% / : `${Math.round(w.percent * 1000) / 1000}%`,
      );
    }
  });
});

describe("drawn size and contents", () => {
  it.each([
    [44, at(9), at(9, 10), at(9) + (16 * 60) / 44],
    [96, at(9), at(9, 5), at(9, 10)],
    [44, at(9), at(10), at(10)],
  ])("at %i px/h an event %i–%i is drawn to %f", (h, s, e, want) => {
    expect(drawnEnd(s, e, h)).toBeCloseTo(want);
  });

  const px = (minutes: number, h = 44) => (Math.max(minutes, (16 * 60) / h) * h) / 60;
  it.each([
    ["10 min at 44 px/h", px(10), false, false, at(9), []],
    ["25 min at 44 px/h (18.3 px)", px(25), false, true, at(9), []],
    ["30 min at 44 px/h (22 px)", px(30), false, false, at(9), ["startTime"]],
    ["30 min with a place", px(30), false, true, at(9), ["location"]],
    ["tiny but joinable", px(10), true, true, at(9), ["meeting"]],
    ["1 h on the hour (44 px)", 44, false, true, at(9), ["location"]],
    ["1 h off the half hour", 44, false, true, at(9, 10), ["time"]],
    ["2 h with everything", 88, true, true, at(9), ["meeting", "location", "time"]],
    ["2 h off the half hour", 88, true, true, at(9, 10), ["meeting", "time", "location"]],
    ["just compact (32 px) keeps one line", 32, true, true, at(9), ["meeting"]],
  ])("%s", (_name, height, joinable, hasLocation, startMinutes, want) => {
    expect(contentLines(height, { joinable, hasLocation, startMinutes })).toEqual(want);
  });

  it("stacks free items under busy ones, later over earlier, shorter over longer, capped at 29", () => {
    const z = stackingIndices([
      { key: "busy", start: at(10), end: at(11), free: false },
      { key: "free", start: at(9), end: at(12), free: true },
      { key: "long", start: at(10), end: at(12), free: false },
      ...Array.from({ length: 40 }, (_, i) => ({
        key: `n${i}`,
        start: at(13) + i,
        end: at(14),
        free: false,
      })),
    ]);
    expect([z.get("free"), z.get("long"), z.get("busy")]).toEqual([1, 2, 3]);
    expect(z.get("n39")).toBe(29);
  });
});

describe("gestures", () => {
  it.each([
    [0, 0],
    [0.5, 720],
    [(9 * 60 + 14) / 1440, 540],
    [1, 1425],
    [1.2, 1425],
    [-0.1, 0],
  ])("pointer fraction %f → minute %i", (f, m) => expect(pointerMinute(f)).toBe(m));

  it.each([
    [540, 600, [540, 600]],
    [600, 540, [540, 600]],
    [1425, 1425, [1425, 1440]],
  ])("selection %i → %i spans %o", (a, c, want) => expect(selectionSpan(a, c)).toEqual(want));

  const hour = { start: at(9), end: at(10), grabOffset: 15 };
  it.each([
    ["card moves keeping the grab offset", "card", at(14, 15), hour, [at(14), at(15)]],
    ["card stops with its end at 24:00", "card", 1425, hour, [at(23), 1440]],
    ["card stops at 0:00", "card", 0, hour, [0, 60]],
    ["end follows the pointer's step", "end", at(11), hour, [at(9), at(11, 15)]],
    ["end above the start stops at start + 15", "end", at(7), hour, [at(9), at(9, 15)]],
    ["end stops at 24:00", "end", 1425, hour, [at(9), 1440]],
    ["start below the end stops at end − 15", "start", at(11), hour, [at(9, 45), at(10)]],
    ["start moves up", "start", at(8, 30), hour, [at(8, 30), at(10)]],
  ] as const)("%s", (_n, edge, m, span, want) => {
    expect(dragSpan(edge, m, span)).toEqual(want);
  });

  it.each([
    [3, 0, false],
    [0, -3, false],
    [4, 0, true],
    [0, -5, true],
  ])("travel %i,%i is a drag: %s", (dx, dy, want) => expect(passedThreshold(dx, dy)).toBe(want));
});

describe("zoom and scrolling", () => {
  it.each([
    [44, 1, 56],
    [72, 1, 96],
    [96, 1, 96],
    [44, -1, 44],
    [56, -1, 44],
    [50, 1, 56],
  ] as const)("%i stepped %i → %i", (h, d, want) => expect(stepHourHeight(h, d)).toBe(want));

  it("keeps the hour under the pointer in place", () => {
    // Pointer 200 px into the view, scrolled to 9:00 at 44 px/h.
    const offset = 9 * 44;
    const next = anchoredScroll(offset, 200, 44, 96);
    const minuteBefore = ((offset + 200) / 44) * 60;
    const minuteAfter = ((next + 200) / 96) * 60;
    expect(minuteAfter).toBeCloseTo(minuteBefore);
    expect(anchoredScroll(0, 10, 96, 44)).toBe(0);
  });

  it("sums wheel movement and pinches into steps", () => {
    expect(wheelZoom(0, -20)).toEqual({ sum: -20, step: 0 });
    expect(wheelZoom(-20, -10)).toEqual({ sum: 0, step: 1 });
    expect(wheelZoom(10, 25)).toEqual({ sum: 0, step: -1 });
    expect([pinchZoom(1.15, 1), pinchZoom(0.87, 1), pinchZoom(1.1, 1)]).toEqual([1, -1, 0]);
  });

  it("centres now on first display, never above the top", () => {
    expect(initialScroll(720, 1056, 600)).toBe(228);
    expect(initialScroll(60, 1056, 600)).toBe(0);
  });
});

describe("packBars", () => {
  it("puts bars in the first row where they fit", () => {
    expect(
      packBars([
        { first: 0, count: 3 },
        { first: 1, count: 2 },
        { first: 3, count: 1 },
        { first: 2, count: 2 },
      ]),
    ).toEqual([0, 1, 0, 2]);
  });
});

describe("readablePlacement", () => {
  const px = (css: string) => Number(/^(-?[\d.]+)px$/.exec(css)?.[1]);

  it.each([
    // [slot, inset, column width]: left unchanged
    [{ column: 0, columns: 1, cascade: true }, 0, 40], // a lone item has the column
    [{ column: 0, columns: 4, cascade: true }, 0, 40], // the first of a cascade too
    [{ column: 1, columns: 2, cascade: false }, 0, 160], // an even share is readable
    [{ column: 2, columns: 3, cascade: false }, 0, 0], // nothing laid out yet
  ])("keeps %o inset %i in %i px as it is", (slot, inset, columnWidth) => {
    expect(readablePlacement(slot, inset, columnWidth)).toBeNull();
  });

  it.each([
    // columns, inset, column width
    [3, 0, 79],
    [4, 0, 93],
    [4, 10, 93],
    [6, 0, 120],
  ])(
    "gives %i side-by-side items (inset %i) in %i px a readable width, cascading",
    (k, inset, w) => {
      const placed = Array.from({ length: k }, (_, c) =>
        readablePlacement({ column: c, columns: k, cascade: false }, inset, w),
      );
      const lefts = placed.map((p) => px(p!.placement.left));
      const widths = placed.map((p) => px(p!.placement.width));
      for (const width of widths) expect(width).toBe(60);
      // Each starts right of the one before, and the last ends inside the column.
      for (let c = 1; c < k; c++) expect(lefts[c]).toBeGreaterThan(lefts[c - 1]);
      expect(lefts[k - 1] + widths[k - 1]).toBeLessThanOrEqual(w - 2 + 0.001);
      expect(lefts[0]).toBe(2 + inset);
      expect(placed.slice(1).every((p) => p!.placement.overlaid)).toBe(true);
    },
  );

  // Narrower still, the top item keeps half the column and the slivers shrink.
  it("keeps a sliver of every covered item in view in a column narrower than the width", () => {
    const k = 4;
    const w = 40;
    const placed = Array.from({ length: k }, (_, c) =>
      readablePlacement({ column: c, columns: k, cascade: false }, 0, w),
    );
    const lefts = placed.map((p) => px(p!.placement.left));
    const width = px(placed[0]!.placement.width);
    for (let c = 1; c < k; c++) expect(lefts[c] - lefts[c - 1]).toBeGreaterThanOrEqual(4 - 0.001);
    expect(lefts[k - 1] + width).toBeLessThanOrEqual(w - 2 + 0.001);
  });

  it("pulls a deep cascade level back inside the column", () => {
    const placed = readablePlacement({ column: 5, columns: 6, cascade: true }, 0, 100)!;
    expect(px(placed.placement.width)).toBe(60);
    expect(px(placed.placement.left) + 60).toBeLessThanOrEqual(98);
    // A text width the narrow-item rule reads the same way as the CSS.
    expect(tooNarrowForText(placed.width, 100)).toBe(false);
  });
});
