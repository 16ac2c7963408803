import { describe, expect, it } from "vitest";
import { makeEvent } from "../model/testEvents";
import { planMove, planNudge, planShift, undoPayload } from "./moveRequest";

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

describe("planNudge and planShift", () => {
  const london = (start: string, end: string, startUtc: string, endUtc: string) =>
    makeEvent({
      id: "l",
      startTz: "Europe/London",
      endTz: "Europe/London",
      startWall: start,
      endWall: end,
      startUtc,
      endUtc,
    });

  it.each<[string, ReturnType<typeof makeEvent>, number, [string, string]]>([
    // Two hours later across the spring change: one wall hour is skipped.
    [
      "across the spring clock change",
      london(
        "2027-03-27T23:30:00",
        "2027-03-28T00:30:00",
        "2027-03-27T23:30:00Z",
        "2027-03-28T00:30:00Z",
      ),
      120,
      ["2027-03-28T02:30:00", "2027-03-28T03:30:00"],
    ],
    [
      "earlier by fifteen minutes",
      london(
        "2027-01-04T10:00:00",
        "2027-01-04T11:00:00",
        "2027-01-04T10:00:00Z",
        "2027-01-04T11:00:00Z",
      ),
      -15,
      ["2027-01-04T09:45:00", "2027-01-04T10:45:00"],
    ],
  ])("moves a timed event by minutes in its own zone: %s", (_name, event, minutes, walls) => {
    const plan = planNudge(event, minutes, "Asia/Tokyo");
    expect([plan.payload.start, plan.payload.end]).toEqual(walls);
    expect(plan.payload.tz).toBe("Europe/London");
  });

  it("moves an all-day event by whole days, and keeps a timed one's wall time across a change", () => {
    const allDay = makeEvent({
      id: "a",
      allDay: true,
      startWall: "2027-03-26",
      endWall: "2027-03-28",
    });
    expect(planNudge(allDay, 1440, "UTC").payload).toEqual({
      start: "2027-03-27",
      end: "2027-03-29",
      allDay: true,
    });
    const monday = london(
      "2027-03-22T10:00:00",
      "2027-03-22T11:00:00",
      "2027-03-22T10:00:00Z",
      "2027-03-22T11:00:00Z",
    );
    const plan = planShift(monday, 7, "UTC");
    expect([plan.payload.start, plan.moved.startUtc]).toEqual([
      "2027-03-29T10:00:00",
      "2027-03-29T09:00:00Z",
    ]);
  });
});
