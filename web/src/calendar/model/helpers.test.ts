import { describe, expect, test } from "vitest";
import { retryDelay } from "./backoff";
import {
  attendeeMark,
  displayTitle,
  isJoinableNow,
  isTaskBacked,
  kindClass,
  kindLabelKey,
  pastClass,
  providerLabel,
  responseClass,
  sortAttendees,
} from "./helpers";
import { makeEvent } from "./testEvents";
import type { Attendee } from "./types";
import type { Translate } from "../../foundation/shell/translate";

describe("retryDelay", () => {
  test.each([
    [0, 500, 1_000],
    [1, 1_000, 2_000],
    [2, 2_000, 4_000],
    [3, 4_000, 8_000],
    [4, 8_000, 16_000],
    [5, 15_000, 30_000],
    [12, 15_000, 30_000],
  ])("attempt %i waits between %i and %i ms", (attempt, lo, hi) => {
    expect(retryDelay(attempt, () => 0)).toBe(lo);
    expect(retryDelay(attempt, () => 0.999999)).toBeCloseTo(hi, 0);
    for (let i = 0; i < 50; i++) {
      const d = retryDelay(attempt);
      expect(d).toBeGreaterThanOrEqual(lo);
      expect(d).toBeLessThanOrEqual(hi);
    }
  });
});

test("displayTitle localizes exactly the untitled placeholder", () => {
  const t = ((k: string) =>
    k === "task.noTitle" ? "（タイトルなし）" : "") as unknown as Translate;
  expect(displayTitle({ title: "(no title)" }, t)).toBe("（タイトルなし）");
  expect(displayTitle({ title: "(no title) x" }, t)).toBe("(no title) x");
});

test("kinds", () => {
  expect([kindLabelKey({ eventType: "focusTime" }), kindClass({ eventType: "focusTime" })]).toEqual(
    ["event.kind.focus", " focus"],
  );
  expect([
    kindLabelKey({ eventType: "outOfOffice" }),
    kindClass({ eventType: "outOfOffice" }),
  ]).toEqual(["event.kind.ooo", " oof"]);
  expect([kindLabelKey({ eventType: "default" }), kindClass({})]).toEqual([undefined, ""]);
  expect(isTaskBacked({ description: "https://tasks.google.com/task/abc" })).toBe(true);
  expect(isTaskBacked({ description: null })).toBe(false);
});

test.each([
  ["https://meet.google.com/abc-defg-hij", "Meet"],
  ["https://us02web.zoom.us/j/123", "Zoom"],
  ["https://teams.microsoft.com/l/meetup-join/x", "Teams"],
  ["https://whereby.com/room", "Join"],
])("providerLabel %s", (url, label) => {
  expect(providerLabel(url)).toBe(label);
});

describe("isJoinableNow", () => {
  const ev = makeEvent({ id: "m", meetingUrl: "https://meet.google.com/x" });
  test.each([
    ["2026-03-02T08:49:59Z", false],
    ["2026-03-02T08:50:00Z", true],
    ["2026-03-02T09:59:59Z", true],
    ["2026-03-02T10:00:00Z", false],
  ])("at %s -> %s", (now, joinable) => {
    expect(isJoinableNow(ev, now)).toBe(joinable);
  });
  test("needs a link, both instants and a current instant", () => {
    expect(isJoinableNow({ ...ev, meetingUrl: null }, "2026-03-02T09:00:00Z")).toBe(false);
    expect(isJoinableNow({ ...ev, endUtc: null }, "2026-03-02T09:00:00Z")).toBe(false);
    expect(isJoinableNow(ev, null)).toBe(false);
  });
});

describe("pastClass", () => {
  const allDay = makeEvent({
    id: "d",
    allDay: true,
    startWall: "2026-03-01",
    endWall: "2026-03-02",
  });
  test("an all-day event ending (exclusively) today is past; one ending tomorrow is not", () => {
    expect(pastClass(allDay, null, "2026-03-02")).toBe(" past");
    expect(pastClass(allDay, null, "2026-03-01")).toBe("");
    expect(pastClass(allDay, null, null)).toBe("");
  });
  test("a timed event is past from its end", () => {
    const ev = makeEvent({ id: "t" });
    expect(pastClass(ev, "2026-03-02T10:00:00Z", null)).toBe(" past");
    expect(pastClass(ev, "2026-03-02T09:59:00Z", null)).toBe("");
    expect(pastClass(ev, null, "2026-03-03")).toBe("");
  });
});

test.each([
  ["needsAction", " rsvp-pending"],
  ["tentative", " rsvp-pending"],
  ["declined", " rsvp-declined"],
  ["accepted", ""],
  [undefined, ""],
])("responseClass %s", (status, cls) => {
  expect(responseClass({ responseStatus: status })).toBe(cls);
});

test("sortAttendees puts the user first and keeps order within a rank", () => {
  const a = (name: string, status: string, self = false): Attendee => ({ name, status, self });
  const sorted = sortAttendees([
    a("decl", "declined"),
    a("maybe", "tentative"),
    a("odd", "weird"),
    a("yes1", "accepted"),
    a("me", "declined", true),
    a("open", "needsAction"),
    a("yes2", "accepted"),
  ]);
  expect(sorted.map((x) => x.name)).toEqual(["me", "yes1", "yes2", "maybe", "odd", "open", "decl"]);
  expect(["accepted", "declined", "tentative", "needsAction", "x"].map(attendeeMark)).toEqual([
    "✓",
    "✕",
    "~",
    "?",
    "·",
  ]);
});
