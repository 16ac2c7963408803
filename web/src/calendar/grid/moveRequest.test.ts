import { describe, expect, it } from "vitest";
import { makeEvent } from "../model/testEvents";
import { planMove, undoPayload } from "./moveRequest";

describe("planMove", () => {
  it("re-expresses the move in the event's own zone, keeping that zone", () => {
    const event = makeEvent({
      id: "ny",
      startTz: "America/New_York",
      endTz: "America/New_York",
      startWall: "2026-03-02T09:00:00",
      endWall: "2026-03-02T10:00:00",
      startUtc: "2026-03-02T14:00:00Z",
      endUtc: "2026-03-02T15:00:00Z",
    });
    // Dropped at 10:00–11:00 Tokyo time on Tuesday.
    const plan = planMove(event, "2026-03-03", 600, 660, "Asia/Tokyo");
    expect(plan.payload).toEqual({
      start: "2026-03-02T20:00:00",
      end: "2026-03-02T21:00:00",
      tz: "America/New_York",
      allDay: false,
    });
    expect(plan.moved.startUtc).toBe("2026-03-03T01:00:00Z");
    expect(plan.moved.startTz).toBe("America/New_York");
  });

  it("sends 24:00 as 00:00 of the next day", () => {
    const event = makeEvent({ id: "a", startTz: "Europe/Berlin" });
    expect(planMove(event, "2026-03-02", 1380, 1440, "Europe/Berlin").payload).toMatchObject({
      start: "2026-03-02T23:00:00",
      end: "2026-03-03T00:00:00",
    });
  });

  it("uses the display zone when the event has none", () => {
    const event = makeEvent({ id: "a", startTz: undefined, endTz: undefined });
    expect(planMove(event, "2026-07-01", 540, 600, "Europe/London").payload).toEqual({
      start: "2026-07-01T09:00:00",
      end: "2026-07-01T10:00:00",
      tz: "Europe/London",
      allDay: false,
    });
  });

  it("undoes with the former walls and zone, seconds included", () => {
    const event = makeEvent({
      id: "a",
      startWall: "2026-03-02T09:00",
      endWall: "2026-03-02T10:30:00",
      startTz: "Asia/Tokyo",
    });
    expect(undoPayload(event, "UTC")).toEqual({
      start: "2026-03-02T09:00:00",
      end: "2026-03-02T10:30:00",
      tz: "Asia/Tokyo",
      allDay: false,
    });
  });
});
