import { describe, expect, it } from "vitest";
import { dateInZone } from "../calendar/time";
import type { Task, TaskList } from "./model";
import {
  buildSections,
  compareSortOrder,
  dueDateOf,
  dueLabel,
  instantDates,
  parseTags,
  splitCompletions,
} from "./sections";

const task = (over: Partial<Task>): Task => ({
  id: over.title ?? "t",
  listId: "l1",
  connectionId: "c1",
  providerTaskId: over.id ?? over.title ?? "p",
  title: "t",
  status: "needsAction",
  ...over,
});
const lists: TaskList[] = [
  { id: "l1", connectionId: "c1", title: "Inbox", hidden: false, providerListId: "inbox" },
  { id: "l2", connectionId: "c1", title: "Hidden", hidden: true, providerListId: "x" },
];

describe("dueLabel", () => {
  const today = "2026-03-10";
  it.each([
    [-14, { kind: "absolute", overdue: true }],
    [-13, { kind: "daysAgo", days: 13, overdue: true }],
    [-2, { kind: "daysAgo", days: 2, overdue: true }],
    [-1, { kind: "yesterday", overdue: true }],
    [0, { kind: "today", overdue: false }],
    [1, { kind: "tomorrow", overdue: false }],
    [2, { kind: "weekday", overdue: false }],
    [6, { kind: "weekday", overdue: false }],
    [7, { kind: "absolute", overdue: false }],
  ])("d = %i", (d, expected) => {
    const due = new Date(Date.UTC(2026, 2, 10 + d)).toISOString().slice(0, 10);
    for (const timed of [false, true]) {
      expect(dueLabel(due, today, timed)).toMatchObject({ ...expected, timed });
    }
  });

  it("counts calendar days across a month end and a daylight-saving change", () => {
    expect(dueLabel("2026-03-29", "2026-03-28", true).kind).toBe("tomorrow");
    expect(dueLabel("2026-02-28", "2026-03-01", false).kind).toBe("yesterday");
  });
});

describe("dueDateOf", () => {
  it.each([
    ["2026-03-09T23:30:00Z", true, "Asia/Tokyo", "2026-03-10"],
    ["2026-03-09T23:30:00Z", true, "America/New_York", "2026-03-09"],
    ["2026-03-09T23:30:00Z", true, "UTC", "2026-03-09"],
    ["2026-03-09", false, "Asia/Tokyo", "2026-03-09"],
    ["2026-03-09T00:00:00.000Z", false, "Asia/Tokyo", "2026-03-09"],
    ["2026-03-09 garbage", true, "Asia/Tokyo", "2026-03-09"],
  ])("%s (timed %s) in %s", (due, timed, zone, expected) => {
    expect(dueDateOf(task({ due, dueHasTime: timed }), zone)).toBe(expected);
  });

  it("puts a task due yesterday 23:30 UTC under Today where that is already today", () => {
    const t = task({ title: "late", due: "2026-03-09T23:30:00Z", dueHasTime: true });
    expect(buildSections([t], lists, "2026-03-10", "Asia/Tokyo").map((s) => s.key)).toEqual([
      "today",
    ]);
    expect(buildSections([t], lists, "2026-03-10", "UTC").map((s) => s.key)).toEqual(["overdue"]);
  });
});

describe("instantDates", () => {
  // Each pair sits on a day line of the zone: a zone change, a half- or
  // quarter-hour offset, the date line, a year end.
  const zones = [
    "UTC",
    "Europe/London",
    "America/New_York",
    "Asia/Kolkata",
    "Asia/Kathmandu",
    "Pacific/Chatham",
    "Pacific/Kiritimati",
    "Pacific/Pago_Pago",
    "Australia/Lord_Howe",
  ];
  const instants = [
    "2026-03-29T00:59:59Z",
    "2026-03-29T01:00:00Z",
    "2026-11-01T03:59:00Z",
    "2026-11-01T04:00:00.500Z",
    "2026-03-09T18:29:59Z",
    "2026-03-09T18:30Z",
    "2026-03-09T18:15:00Z",
    "2026-03-09T10:14:59.999Z",
    "2026-03-09T10:15:00Z",
    "2026-12-31T10:00:00Z",
    "2026-12-31T23:59:59Z",
    "2027-01-01T11:00:00Z",
    "2026-04-04T13:29:00Z",
    "2026-04-04T13:31:00Z",
  ];
  it.each(zones)("agrees with the toolkit's dateInZone in %s", (zone) => {
    const read = instantDates(zone);
    for (const at of instants) expect([at, read(at)]).toEqual([at, dateInZone(zone, at)]);
  });

  it.each([
    ["an offset", "Asia/Tokyo", "2026-03-09T23:30:00+09:00"],
    ["nanoseconds", "Asia/Tokyo", "2026-03-09T23:30:00.123456789Z"],
    ["lower-case letters", "Asia/Tokyo", "2026-03-09t23:30:00z"],
  ])("takes the toolkit's road for %s", (_name, zone, at) => {
    expect(instantDates(zone)(at)).toBe(dateInZone(zone, at));
  });

  it.each([
    ["an impossible date", "UTC", "2026-02-30T10:00:00Z"],
    ["an unknown zone", "Mars/Olympus", "2026-03-09T10:00:00Z"],
    ["an offset in place of a zone", "+09:00", "2026-03-09T10:00:00Z"],
    ["text that is no instant", "UTC", "soon"],
  ])("refuses %s as the toolkit does", (_name, zone, at) => {
    expect(() => dateInZone(zone, at)).toThrow();
    expect(() => instantDates(zone)(at)).toThrow();
  });
});

describe("sections", () => {
  const today = "2026-03-10";
  const titles = (tasks: Task[], key: string) =>
    buildSections(tasks, lists, today, "UTC")
      .find((s) => s.key === key)
      ?.entries.map((e) => e.task.title);

  it("orders numerically, missing orders last, then by title", () => {
    const tasks = [
      task({ title: "b none" }),
      task({ title: "ten", sortOrder: "10" }),
      task({ title: "a none" }),
      task({ title: "nine", sortOrder: "9" }),
    ];
    expect(titles(tasks, "nodue")).toEqual(["nine", "ten", "a none", "b none"]);
    expect(compareSortOrder("9", "10")).toBeLessThan(0);
    expect(compareSortOrder(undefined, "1")).toBeGreaterThan(0);
    expect(compareSortOrder(null, undefined)).toBe(0);
  });

  it("compares plain counts as the numeric collation does", () => {
    const numeric = new Intl.Collator(undefined, { numeric: true });
    const orders = ["0", "9", "10", "09", "010", "2", "100", "99999999999999", "123456789012345"];
    const more = ["1.5", "a10", "a9", "-3", "1e3", " 7", "१२", "9999999999999999"];
    for (const a of [...orders, ...more])
      for (const b of [...orders, ...more])
        expect([a, b, Math.sign(compareSortOrder(a, b))]).toEqual([
          a,
          b,
          Math.sign(numeric.compare(a, b)),
        ]);
  });

  it("orders Upcoming by due text, then sort order", () => {
    const tasks = [
      task({ title: "later", due: "2026-03-20" }),
      task({ title: "soon b", due: "2026-03-12", sortOrder: "2" }),
      task({ title: "soon a", due: "2026-03-12", sortOrder: "10" }),
    ];
    expect(titles(tasks, "upcoming")).toEqual(["soon b", "soon a", "later"]);
  });

  it("drops completed tasks, hidden lists and empty sections, in section order", () => {
    const tasks = [
      task({ title: "done", status: "completed" }),
      task({ title: "hidden", listId: "l2" }),
      task({ title: "future", due: "2026-04-01" }),
      task({ title: "past", due: "2026-03-01" }),
    ];
    expect(buildSections(tasks, lists, today, "UTC").map((s) => s.key)).toEqual([
      "overdue",
      "upcoming",
    ]);
  });

  it("places a sub-task under its parent only within one section and one connection", () => {
    const parent = task({ id: "P", title: "parent", due: today });
    const kids = [
      task({ title: "same day", parentId: "P", due: today, sortOrder: "1" }),
      task({ title: "other day", parentId: "P", due: "2026-03-12" }),
      task({ title: "other connection", parentId: "P", connectionId: "c2", due: today }),
    ];
    const [todaySec, upcoming] = buildSections([...kids, parent], lists, today, "UTC");
    expect(todaySec?.entries.map((e) => [e.task.title, e.sub])).toEqual([
      ["other connection", false],
      ["parent", false],
      ["same day", true],
    ]);
    expect(upcoming?.entries.map((e) => [e.task.title, e.sub])).toEqual([["other day", false]]);
  });
});

describe("completions and tags", () => {
  it("splits today's completions from earlier ones in the display zone", () => {
    const c = (id: string, at: string) => ({ id, kind: "task", title: id, at, source: "ticktick" });
    const split = splitCompletions(
      [c("a", "2026-03-09T20:00:00Z"), c("b", "2026-03-09T10:00:00Z")],
      "2026-03-10",
      "Asia/Tokyo",
    );
    expect(split.today.map((x) => x.id)).toEqual(["a"]);
    expect(split.earlier.map((x) => x.id)).toEqual(["b"]);
  });

  it.each([
    ['["a","b"]', ["a", "b"]],
    ['["a",3]', ["a"]],
    ["{}", []],
    ["not json", []],
    [null, []],
  ])("tags %s", (raw, expected) => {
    expect(parseTags(raw)).toEqual(expected);
  });
});
