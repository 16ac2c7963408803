import { describe, expect, it } from "vitest";
import type { CalendarEvent } from "../../calendar/model";
import { londonEvent } from "../../calendar/model/testEvents";
import { dueNudges, nudgeEligible, nudgeText } from "./nudges";

const NOW = Date.parse("2026-05-05T09:00:00Z");
const calendars = { hidden: new Set(["cal-hidden"]), informational: new Set(["cal-info"]) };

function ev(over: Partial<CalendarEvent> = {}): CalendarEvent {
  return londonEvent({
    id: "e",
    title: "Standup",
    startWall: "2026-05-05T10:05:00",
    endWall: "2026-05-05T10:30:00",
    startUtc: "2026-05-05T09:05:00Z",
    endUtc: "2026-05-05T09:30:00Z",
    ...over,
  });
}

describe("nudge eligibility", () => {
  it.each([
    [{}, true],
    [{ responseStatus: "accepted" }, true],
    [{ responseStatus: "declined" }, false],
    [{ busy: false }, false],
    [{ status: "tentative" }, false],
    [{ allDay: true }, false],
    [{ calendarId: "cal-hidden" }, false],
    [{ calendarId: "cal-info" }, false],
  ])("%o → %s", (over, want) => {
    expect(nudgeEligible(ev(over as Partial<CalendarEvent>), calendars)).toBe(want);
  });
});

describe("nudge window", () => {
  const at = (iso: string) => ev({ id: iso, startUtc: iso });
  it.each([
    ["exactly now − 60 s", "2026-05-05T08:59:00Z", 5, false],
    ["30 s ago", "2026-05-05T08:59:30Z", 5, true],
    ["2 minutes ago", "2026-05-05T08:58:00Z", 5, false],
    ["now", "2026-05-05T09:00:00Z", 0, true],
    ["exactly now + 5 min", "2026-05-05T09:05:00Z", 5, true],
    ["now + 5 min + 1 s", "2026-05-05T09:05:01Z", 5, false],
    ["exactly now + 15 min", "2026-05-05T09:15:00Z", 15, true],
    ["in a minute with lead 0", "2026-05-05T09:01:00Z", 0, false],
  ])("a start %s with lead %i: %s", (_, start, lead, want) => {
    expect(dueNudges([at(start)], NOW, lead, new Set(), calendars).length).toBe(want ? 1 : 0);
  });

  it("skips events already nudged and events without a start instant", () => {
    const due = dueNudges(
      [ev({ id: "done" }), ev({ id: "fresh" }), ev({ id: "no-start", startUtc: null })],
      NOW,
      5,
      new Set(["done"]),
      calendars,
    );
    expect(due.map((e) => e.id)).toEqual(["fresh"]);
  });
});

describe("nudge text", () => {
  it("shows the start in the primary zone with the user's clock, then the place", () => {
    const tokyoEvent = ev({ placeName: "Tokyo Station", location: "Japan, Tokyo" });
    expect(nudgeText(tokyoEvent, "(no title)", "24h", "en", "Asia/Tokyo")).toEqual({
      title: "Standup",
      body: "18:05 · Tokyo Station",
    });
    expect(
      nudgeText(ev({ location: "1 Main St" }), "(no title)", "12h", "en", "Europe/London").body,
    ).toMatch(/^10:05\s?AM · 1 Main St$/);
  });

  it("an empty title reads (no title); no place leaves the time alone", () => {
    expect(nudgeText(ev({ title: "" }), "(no title)", "24h", "en", "UTC")).toEqual({
      title: "(no title)",
      body: "09:05",
    });
  });
});
