import { describe, expect, it, test } from "vitest";
import type { Completion } from "../../calendar/model";
import { journalDate } from "../../calendar/time";
import { translatorFor } from "../../lang";
import {
  autoOpenWeek,
  bottomNudge,
  buildChain,
  canStep,
  cardPosition,
  chainAfterNote,
  chainWindow,
  earliestWeek,
  logChips,
  markContent,
  moodForKey,
  noteCounter,
  popoverPosition,
  shortcutWeek,
  toggledMood,
  type KeyInfo,
} from "./journal";

const en = translatorFor("en");

test.each([
  ["2026-03-04T03:59:00Z", "Europe/London", "2026-03-03"],
  ["2026-03-04T04:00:00Z", "Europe/London", "2026-03-04"],
  // The same instants in Tokyo (UTC+9) are already past 04:00.
  ["2026-03-04T03:59:00Z", "Asia/Tokyo", "2026-03-04"],
  ["2026-03-03T18:59:00Z", "Asia/Tokyo", "2026-03-03"],
  ["2026-03-03T19:00:00Z", "Asia/Tokyo", "2026-03-04"],
  // Across the spring change in London: 03:59 and 04:00 summer time.
  ["2026-03-29T02:59:00Z", "Europe/London", "2026-03-28"],
  ["2026-03-29T03:00:00Z", "Europe/London", "2026-03-29"],
])("journal today at %s in %s is %s", (at, zone, date) => {
  expect(journalDate(zone, at)).toBe(date);
});

test.each([
  [{ mood: 4, note: null }, "🙂"],
  [{ mood: 4, note: "hi" }, "🙂"],
  [{ mood: null, note: "hi" }, "💬"],
  [{ mood: null, note: null }, "☺︎"],
  [undefined, "☺︎"],
  [{ mood: 9, note: null }, "😐"],
])("the mark of %j shows %s", (a, shown) => {
  expect(markContent(a)).toBe(shown);
});

describe("placement", () => {
  const win = { width: 1000, height: 700 };
  test.each([
    [{ x: 500, y: 100 }, 200, { left: 330, top: 106 }],
    [{ x: 20, y: 100 }, 200, { left: 8, top: 106 }],
    [{ x: 990, y: 100 }, 200, { left: 652, top: 106 }],
    // Near the bottom it moves up to end 8 px above it, but never above 8 px.
    [{ x: 500, y: 600 }, 200, { left: 330, top: 492 }],
    [{ x: 500, y: 600 }, 900, { left: 330, top: 8 }],
  ])("a popover anchored at %j, %i px tall, sits at %j", (anchor, h, pos) => {
    expect(popoverPosition(anchor, h, win)).toEqual(pos);
  });
  test.each([
    [
      { left: 490, top: 100, width: 20, height: 16 },
      { left: 450, top: 122 },
    ],
    [
      { left: 0, top: 100, width: 20, height: 16 },
      { left: 8, top: 122 },
    ],
    [
      { left: 985, top: 100, width: 20, height: 16 },
      { left: 892, top: 122 },
    ],
    // Would reach within 8 px of the bottom: above the mark instead.
    [
      { left: 490, top: 630, width: 20, height: 16 },
      { left: 450, top: 564 },
    ],
  ])("a hover card for a mark at %j sits at %j", (mark, pos) => {
    expect(cardPosition(mark, { width: 100, height: 60 }, win)).toEqual(pos);
  });
  // A tall card (a long note, a chip of many completions) under an anchor near
  // the top of a short window fits neither below nor above: it keeps 8 px from the top.
  test("a card too tall for either side stays inside the window's top", () => {
    const pos = cardPosition(
      { left: 990, top: 40, width: 10, height: 18 },
      { width: 260, height: 300 },
      { width: 1000, height: 320 },
    );
    expect(pos).toEqual({ left: 732, top: 8 });
  });
});

describe("digit keys", () => {
  const key = (k: string, extra: Partial<KeyInfo> = {}): KeyInfo => ({
    key: k,
    repeat: false,
    metaKey: false,
    ctrlKey: false,
    altKey: false,
    composing: false,
    ...extra,
  });
  const outside = { inNote: false, noteText: "", mood: null };
  test.each([
    ["3 outside the note", key("3"), outside, 3],
    ["3 in an empty note without a mood", key("3"), { inNote: true, noteText: "", mood: null }, 3],
    ["3 in a note with text", key("3"), { inNote: true, noteText: "a", mood: null }, null],
    ["3 in an empty note with a mood", key("3"), { inNote: true, noteText: "", mood: 2 }, null],
    ["3 outside the note with a mood", key("3"), { ...outside, mood: 2 }, 3],
    ["an auto-repeated 3", key("3", { repeat: true }), outside, null],
    ["Ctrl+3", key("3", { ctrlKey: true }), outside, null],
    ["Cmd+3", key("3", { metaKey: true }), outside, null],
    ["Alt+3", key("3", { altKey: true }), outside, null],
    ["3 during a composition", key("3", { composing: true }), outside, null],
    ["0", key("0"), outside, null],
    ["6", key("6"), outside, null],
  ])("%s picks %s", (_name, e, ctx, mood) => {
    expect(moodForKey(e, ctx)).toBe(mood);
  });
  it("a second press on the chosen mood clears it", () => {
    expect(toggledMood(4, 4)).toBeNull();
    expect(toggledMood(4, 2)).toBe(2);
    expect(toggledMood(null, 4)).toBe(4);
  });
});

test.each([
  [219, null],
  [220, "60 left"],
  [221, "59 left"],
  [230, "50 left"],
  [280, "0 left"],
  [281, "-1 · getting long for a day note"],
  [290, "-10 · getting long for a day note"],
])("a day note of %i characters shows %s", (length, text) => {
  const c = noteCounter(length, 280, 60);
  const shown = c && (c.over ? en("note.long", c.left) : en("note.left", c.left));
  expect(shown).toBe(text);
  if (c) expect(c.over).toBe(length > 280);
});

describe("log chips", () => {
  const done = (id: string, at: string, extra: Partial<Completion> = {}): Completion => ({
    id,
    title: id,
    at,
    listName: "Inbox",
    source: "ticktick",
    notes: "",
    inferred: false,
    kind: "task",
    ...extra,
  });
  const shape = (list: readonly Completion[], hourHeight: number, zone = "UTC") =>
    [...logChips(list, zone, hourHeight)].map(([date, chips]) => [
      date,
      chips.map((c) => [c.minute, c.items.map((i) => i.id)]),
    ]);

  test.each([
    ["09:00 and 09:20 at 44 px share a chip", ["09:00", "09:20"], 44, [[540, ["a", "b"]]]],
    [
      "09:00 and 09:20 at 96 px are apart",
      ["09:00", "09:20"],
      96,
      [
        [540, ["a"]],
        [560, ["b"]],
      ],
    ],
    // Measured from the group's first minute: 09:40 is 20 min after 09:20 but 40 after 09:00.
    [
      "a chain of 20-minute steps restarts",
      ["09:00", "09:20", "09:40"],
      44,
      [
        [540, ["a", "b"]],
        [580, ["c"]],
      ],
    ],
    ["exactly the threshold joins", ["09:00", "09:30"], 44, [[540, ["a", "b"]]]],
    ["late completions stay on screen", ["23:55"], 44, [[1410, ["a"]]]],
    ["unsorted input is sorted first", ["09:20", "09:00"], 44, [[540, ["b", "a"]]]],
  ])("%s", (_name, times, hourHeight, chips) => {
    const list = times.map((time, i) => done("abc"[i], `2026-03-04T${time}:00Z`));
    expect(shape(list, hourHeight)).toEqual([["2026-03-04", chips]]);
  });

  it("groups by the date in the display zone", () => {
    const list = [done("a", "2026-03-04T23:30:00Z"), done("b", "2026-03-05T00:10:00Z")];
    expect(shape(list, 44, "UTC").map(([d]) => d)).toEqual(["2026-03-04", "2026-03-05"]);
    expect(shape(list, 44, "Asia/Tokyo")).toEqual([
      [
        "2026-03-05",
        [
          [510, ["a"]],
          [550, ["b"]],
        ],
      ],
    ]);
  });
});

describe("weekly review", () => {
  test.each([
    // W in early January: the chain reaches back 11 weeks into the old year.
    ["2026-01-05", "2026-01-05", "2025-10-20", 84],
    // Later in the year the window starts at the Monday holding 1 January.
    ["2026-03-30", "2026-04-13", "2025-12-29", 112],
    ["2026-03-30", "2026-03-30", "2025-12-29", 98],
  ])("the chain window of %s (this week %s) starts %s for %i days", (w, thisWeek, s, days) => {
    expect(chainWindow(w, thisWeek)).toEqual({ start: s, days });
  });

  it("builds the twelve-week chain and the year count across a year edge", () => {
    const notes = ["2025-10-20", "2025-12-29", "2026-01-05", "2026-01-12"].map((date) => ({
      date,
      mood: null,
      note: "n",
      kind: "week" as const,
    }));
    const chain = buildChain("2026-01-05", notes);
    expect(chain.weeks).toEqual([true, ...Array(9).fill(false), true, true]);
    // 2025-12-29 belongs to 2025; 2026-01-12 is outside the chain but in the year.
    expect(chain.yearCount).toBe(2);
    const emptied = chainAfterNote(chain, true, false);
    expect(emptied.weeks[11]).toBe(false);
    expect(emptied.yearCount).toBe(1);
    expect(chainAfterNote(emptied, false, true)).toEqual(chain);
    expect(chainAfterNote(chain, true, true)).toBe(chain);
  });

  test.each([
    // journal today Wed 2026-03-04: earliest = Monday of 2026-02-03's week = 2026-02-02.
    ["2026-02-02", -1, false],
    ["2026-02-09", -1, true],
    ["2026-03-02", 1, false],
    ["2026-02-23", 1, true],
  ] as const)("from %s a step of %i is %s", (week, dir, allowed) => {
    expect(earliestWeek("2026-03-04")).toBe("2026-02-02");
    expect(canStep(week, dir, "2026-03-04")).toBe(allowed);
  });

  it("Shift+J opens last week on a Monday while it is pending, else this week", () => {
    expect(shortcutWeek("2026-03-09", false)).toBe("2026-03-02");
    expect(shortcutWeek("2026-03-09", true)).toBe("2026-03-09");
    expect(shortcutWeek("2026-03-09", null)).toBe("2026-03-09");
    expect(shortcutWeek("2026-03-08", false)).toBe("2026-03-02");
  });

  describe("automatic opening", () => {
    // Sunday 2026-03-08: the prompt is this week with automatic opening.
    const base = {
      date: "2026-03-08",
      hasEntry: true,
      journalToday: "2026-03-08",
      closedWeeks: new Set<string>(),
      reviewedMarks: new Map<string, boolean>(),
    };
    it("opens the prompt's week when every condition holds", () => {
      expect(autoOpenWeek(base)).toBe("2026-03-02");
      expect(autoOpenWeek({ ...base, date: "2026-03-07" })).toBe("2026-03-02");
      expect(autoOpenWeek({ ...base, journalToday: "2026-03-09", date: "2026-03-09" })).toBe(
        "2026-03-02",
      );
    });
    test.each([
      ["the day has no entry", { hasEntry: false }],
      [
        "the prompt does not open by itself (Friday)",
        { journalToday: "2026-03-06", date: "2026-03-06" },
      ],
      ["there is no prompt (Wednesday)", { journalToday: "2026-03-04", date: "2026-03-04" }],
      ["the date is older than yesterday", { date: "2026-03-06" }],
      ["the user closed it in this page", { closedWeeks: new Set(["2026-03-02"]) }],
      ["the week is marked reviewed", { reviewedMarks: new Map([["2026-03-02", true]]) }],
    ])("stays shut when %s", (_name, change) => {
      expect(autoOpenWeek({ ...base, ...change })).toBeNull();
    });
  });

  test.each([
    [
      "Monday, last week pending",
      "2026-03-09",
      "2026-03-09",
      false,
      [],
      "2026-03-02",
      "daylog.nudgeLastWeek",
    ],
    ["Monday, last week reviewed", "2026-03-09", "2026-03-09", true, [], null, null],
    ["Wednesday, own week", "2026-03-04", "2026-03-04", null, [], null, null],
    [
      "Wednesday, an earlier week",
      "2026-02-25",
      "2026-03-04",
      null,
      [],
      "2026-02-23",
      "cmd.weeklyReview",
    ],
    [
      "Wednesday, an earlier reviewed week",
      "2026-02-25",
      "2026-03-04",
      null,
      ["2026-02-23"],
      null,
      null,
    ],
    ["Friday, own week", "2026-03-06", "2026-03-06", null, [], "2026-03-02", "cmd.weeklyReview"],
  ] as const)("the bottom nudge on %s", (_n, open, today, reviewed, weeks, week, label) => {
    const nudge = bottomNudge(open, today, reviewed, new Set(weeks));
    expect(nudge?.week ?? null).toBe(week);
    expect(nudge?.label ?? null).toBe(label);
  });
});
