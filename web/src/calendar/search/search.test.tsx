// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { makeEvent } from "../model/testEvents";
import { withEvents } from "../palette/options";
import { eventDay, resultWhen } from "./resultText";
import { searchPath } from "./searchRequest";
import { SEARCH_PAUSE_MS, useEventSearch } from "./useEventSearch";

describe("the day and time beside a found event", () => {
  const today = "2026-03-04";
  it.each([
    [
      "a timed event on its start day in the display zone",
      makeEvent({ id: "a", startUtc: "2026-03-10T23:30:00Z", endUtc: "2026-03-11T00:30:00Z" }),
      "Asia/Tokyo",
      "2026-03-11",
      "Wed, Mar 11 · 8:30 AM",
    ],
    [
      "the same event read in UTC",
      makeEvent({ id: "a", startUtc: "2026-03-10T23:30:00Z", endUtc: "2026-03-11T00:30:00Z" }),
      "UTC",
      "2026-03-10",
      "Tue, Mar 10 · 11:30 PM",
    ],
    [
      "an all-day event on its first date, whatever the zone",
      makeEvent({
        id: "b",
        allDay: true,
        startWall: "2026-03-12",
        endWall: "2026-03-14",
        startUtc: null,
        endUtc: null,
      }),
      "Pacific/Kiritimati",
      "2026-03-12",
      "Thu, Mar 12 · All day",
    ],
    [
      "an event of another year, with its year",
      makeEvent({ id: "c", startUtc: "2024-12-31T09:00:00Z", endUtc: "2024-12-31T10:00:00Z" }),
      "UTC",
      "2024-12-31",
      "Tue, Dec 31, 2024 · 9:00 AM",
    ],
  ])("%s", (_, event, zone, day, text) => {
    expect(eventDay(event, zone)).toBe(day);
    expect(resultWhen(event, zone, today, "12h", "en", "All day").replace(/\u202f/g, " ")).toBe(
      text,
    );
  });
});

describe("the palette's rows with found events", () => {
  const capture = { heading: null, options: [{ kind: "capture" as const }] };
  const found = [makeEvent({ id: "e1" }), makeEvent({ id: "e2" })];
  it("puts the events after the capture row and the commands, keeping their order", () => {
    const rows = withEvents([capture], found, false);
    expect(rows.map((g) => g.heading)).toEqual([null, "Events"]);
    expect(rows[1].options.map((o) => (o.kind === "event" ? o.event.id : o.kind))).toEqual([
      "e1",
      "e2",
    ]);
  });
  it("shows only the events when searching alone, and nothing without any", () => {
    expect(withEvents([capture], found, true).map((g) => g.heading)).toEqual(["Events"]);
    expect(withEvents([capture], [], true)).toEqual([]);
    expect(withEvents([capture], [], false)).toEqual([capture]);
  });
});

describe("asking the service", () => {
  it("sends the query, the zone, the limit and hidden calendars only when asked", () => {
    const visible = new URL(searchPath("定例 会議", "Asia/Tokyo", false), "http://x");
    expect(Object.fromEntries(visible.searchParams)).toEqual({
      q: "定例 会議",
      tz: "Asia/Tokyo",
      limit: "8",
    });
    const hidden = new URL(searchPath("x", "UTC", true), "http://x");
    expect(hidden.searchParams.get("includeHidden")).toBe("1");
  });
});

describe("searching as the user types", () => {
  let answers: Map<string, (events: unknown[]) => void>;
  let asked: string[];
  beforeEach(() => {
    vi.useFakeTimers();
    asked = [];
    answers = new Map();
    vi.stubGlobal(
      "fetch",
      vi.fn((url: string, init?: RequestInit) => {
        const q = new URL(url, "http://x").searchParams.get("q")!;
        asked.push(q);
        return new Promise((resolve, reject) => {
          init?.signal?.addEventListener("abort", () =>
            reject(new DOMException("aborted", "AbortError")),
          );
          answers.set(q, (events) =>
            resolve(new Response(JSON.stringify({ events, nextCursor: null }))),
          );
        });
      }),
    );
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  const settle = () => act(async () => {});

  it("asks once typing pauses, and only for the last query", async () => {
    const { result, rerender } = renderHook(({ q }) => useEventSearch(q, true, "UTC", false), {
      initialProps: { q: "b" },
    });
    for (const q of ["bu", "bud", "budg"]) {
      act(() => vi.advanceTimersByTime(SEARCH_PAUSE_MS - 1));
      rerender({ q });
    }
    expect(asked).toEqual([]);
    expect(result.current.pending).toBe(true);
    act(() => vi.advanceTimersByTime(SEARCH_PAUSE_MS));
    expect(asked).toEqual(["budg"]);
    answers.get("budg")!([makeEvent({ id: "found", title: "Budget" })]);
    await settle();
    expect(result.current).toMatchObject({ query: "budg", pending: false, failed: false });
    expect(result.current.events.map((e) => e.id)).toEqual(["found"]);
  });

  it("never lets an older answer replace a newer query's", async () => {
    const { result, rerender } = renderHook(({ q }) => useEventSearch(q, true, "UTC", false), {
      initialProps: { q: "old" },
    });
    act(() => vi.advanceTimersByTime(SEARCH_PAUSE_MS));
    rerender({ q: "new" });
    act(() => vi.advanceTimersByTime(SEARCH_PAUSE_MS));
    answers.get("new")!([makeEvent({ id: "new" })]);
    await settle();
    answers.get("old")!([makeEvent({ id: "old" })]);
    await settle();
    expect(result.current.events.map((e) => e.id)).toEqual(["new"]);
  });

  it("asks nothing for a blank query or while switched off", () => {
    const { result, rerender } = renderHook(({ q, on }) => useEventSearch(q, on, "UTC", false), {
      initialProps: { q: "   ", on: true },
    });
    act(() => vi.advanceTimersByTime(SEARCH_PAUSE_MS * 2));
    rerender({ q: "budget", on: false });
    act(() => vi.advanceTimersByTime(SEARCH_PAUSE_MS * 2));
    expect(asked).toEqual([]);
    expect(result.current).toMatchObject({ events: [], pending: false });
  });

  it("says so when the service refuses", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(() => Promise.resolve(new Response("{}", { status: 500 }))),
    );
    const { result } = renderHook(() => useEventSearch("budget", true, "UTC", false));
    act(() => vi.advanceTimersByTime(SEARCH_PAUSE_MS));
    await settle();
    expect(result.current).toMatchObject({ failed: true, pending: false, events: [] });
  });
});
