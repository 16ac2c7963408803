// @vitest-environment jsdom
import { renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { json } from "../../foundation/testReplies";
import { translatorFor } from "../../lang";
import type { CalendarEvent } from "../model";
import { makeEvent } from "../model/testEvents";
import { useMoveEvent } from "./useMoveEvent";

afterEach(() => vi.unstubAllGlobals());

function setup(reply: () => Promise<Response>) {
  const original = makeEvent({ id: "ev1", startTz: "Europe/London" });
  let list: CalendarEvent[] = [original];
  const seen: CalendarEvent[][] = [];
  const deps = {
    displayZone: "Europe/London",
    clockFormat: "12h" as const,
    locale: "en" as const,
    setEvents: (update: (e: CalendarEvent[]) => CalendarEvent[]) => {
      list = update(list);
      seen.push(list);
    },
    reload: vi.fn(),
    showToast: vi.fn(),
    t: translatorFor("en"),
  };
  const fetchMock = vi.fn(reply);
  vi.stubGlobal("fetch", fetchMock);
  const { result } = renderHook(() => useMoveEvent(deps));
  return { result, deps, original, fetchMock, list: () => list, seen };
}

describe("useMoveEvent", () => {
  it.each([
    [
      "a network failure",
      () => Promise.reject(new TypeError("offline")),
      "Couldn't move the event; network error",
    ],
    [
      "a read-only calendar",
      () => Promise.resolve(json({ error: "read_only_calendar" }, 403)),
      "Couldn't move the event; its calendar is read-only",
    ],
    [
      "another refusal",
      () => Promise.resolve(json({ error: "conflict" }, 409)),
      "Couldn't move the event (conflict)",
    ],
    [
      "a bare status",
      () => Promise.resolve(new Response("", { status: 500 })),
      "Couldn't move the event (500)",
    ],
  ])("after %s puts the event back, reloads and says why", async (_name, reply, text) => {
    const s = setup(reply);
    await s.result.current.move(s.original, "2026-03-04", 600, 660);
    // First the optimistic copy, then the original again.
    expect(s.seen[0][0].startWall).toBe("2026-03-04T10:00:00");
    expect(s.list()).toEqual([s.original]);
    expect(s.deps.reload).toHaveBeenCalled();
    expect(s.deps.showToast).toHaveBeenCalledWith(text);
  });

  it("sends the move with seconds in the event's zone and offers Undo with the old walls", async () => {
    const s = setup(() => Promise.resolve(new Response(null, { status: 204 })));
    await s.result.current.move(s.original, "2026-03-04", 600, 1440);
    const [path, init] = s.fetchMock.mock.calls[0] as unknown as [string, RequestInit];
    expect(path).toBe("/api/events/ev1");
    expect(JSON.parse(init.body as string)).toEqual({
      start: "2026-03-04T10:00:00",
      end: "2026-03-05T00:00:00",
      tz: "Europe/London",
      allDay: false,
    });
    const toast = s.deps.showToast.mock.calls[0][0] as { text: string; undo(): void };
    expect(toast.text).toBe("Moved to Wed 10–12AM");
    toast.undo();
    expect(s.list()).toEqual([s.original]);
    const [, undoInit] = s.fetchMock.mock.calls[1] as unknown as [string, RequestInit];
    expect(JSON.parse(undoInit.body as string)).toEqual({
      start: "2026-03-02T09:00:00",
      end: "2026-03-02T10:00:00",
      tz: "Europe/London",
      allDay: false,
    });
  });
});
