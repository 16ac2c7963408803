import { describe, expect, it } from "vitest";
import type { CalendarEvent } from "../calendar/model";
import { londonEvent } from "../calendar/model/testEvents";
import { translatorFor } from "../lang";
import {
  alertKey,
  alertStretch,
  alertText,
  coveredByNudge,
  dueAlerts,
  nextAlertAt,
  readFired,
  writeFired,
  type Alert,
} from "./alerts";

const NOW = Date.parse("2026-05-05T09:00:00Z");
const min = 60_000;

function alert(over: Partial<Alert> = {}): Alert {
  return {
    eventId: "e",
    title: "Meeting",
    at: "2026-05-05T08:50:00Z",
    startUtc: "2026-05-05T09:00:00Z",
    endUtc: "2026-05-05T09:30:00Z",
    allDay: false,
    offset: 10,
    ...over,
  };
}
const iso = (ms: number) => new Date(ms).toISOString().replace(".000Z", "Z");

describe("due alerts", () => {
  it.each([
    ["at its minute", 0, true],
    ["a minute ago", -1, true],
    ["14 minutes ago", -14, true],
    ["exactly 15 minutes ago", -15, false],
    ["an hour ago", -60, false],
    ["in a minute", 1, false],
  ])("an alert %s: %s", (_, minutes, want) => {
    const a = alert({ at: iso(NOW + minutes * min), endUtc: iso(NOW + 60 * min) });
    expect(dueAlerts([a], NOW, new Map()).length).toBe(want ? 1 : 0);
  });

  it("skips alerts fired on this device and events that have ended", () => {
    const fired = new Map([[alertKey(alert({ eventId: "done" })), NOW]]);
    const due = dueAlerts(
      [
        alert({ eventId: "done" }),
        alert({ eventId: "fresh" }),
        alert({ eventId: "over", at: iso(NOW - 10 * min), endUtc: iso(NOW) }),
      ],
      NOW,
      fired,
    );
    expect(due.map((a) => a.eventId)).toEqual(["fresh"]);
  });

  it("tells two reminders of one occurrence apart, and one reminder of two occurrences", () => {
    const keys = [
      alert({ eventId: "s_20260505", offset: 10 }),
      alert({ eventId: "s_20260505", offset: 0 }),
      alert({ eventId: "s_20260512", offset: 10 }),
    ].map(alertKey);
    expect(new Set(keys).size).toBe(3);
  });

  it("looks next at the earliest alert not fired yet", () => {
    const later = alert({ eventId: "b", at: iso(NOW + 30 * min) });
    const sooner = alert({ eventId: "a", at: iso(NOW + 5 * min) });
    expect(nextAlertAt([later, sooner], NOW, new Map())).toBe(NOW + 5 * min);
    expect(nextAlertAt([later, sooner], NOW, new Map([[alertKey(sooner), 0]]))).toBe(
      NOW + 30 * min,
    );
    expect(nextAlertAt([alert()], NOW, new Map())).toBeUndefined();
  });

  it("asks from the grace period back to 36 hours ahead", () => {
    expect(alertStretch(NOW + 123)).toEqual({
      from: "2026-05-05T08:45:00Z",
      to: "2026-05-06T21:00:00Z",
    });
  });
});

describe("the fired memory", () => {
  it("survives a round trip and forgets what is two days old or unreadable", () => {
    const fired = new Map([
      ["a|10", NOW - 60 * min],
      ["old|0", NOW - 3 * 86_400_000],
    ]);
    expect([...readFired(writeFired(fired), NOW).keys()]).toEqual(["a|10"]);
    expect(readFired("not json", NOW).size).toBe(0);
    expect(readFired('{"a|10":"soon"}', NOW).size).toBe(0);
    expect(readFired(null, NOW).size).toBe(0);
  });
});

describe("leave nudges and reminders", () => {
  const loaded: CalendarEvent[] = [
    londonEvent({ id: "e", startUtc: "2026-05-05T09:00:00Z", endUtc: "2026-05-05T09:30:00Z" }),
  ];
  const nudge = { active: true, leadMinutes: 10, eligible: () => true };
  it.each([
    ["the same minute of a nudged event", alert(), nudge, true],
    ["another minute", alert({ offset: 5 }), nudge, false],
    ["nudges off", alert(), { ...nudge, active: false }, false],
    ["an event the nudges leave out", alert(), { ...nudge, eligible: () => false }, false],
    ["an event not loaded", alert({ eventId: "other" }), nudge, false],
    ["an all-day alert", alert({ allDay: true }), nudge, false],
  ])("%s: covered %s", (_, a, rule, want) => {
    expect(coveredByNudge(a, loaded, rule)).toBe(want);
  });
});

describe("alert text", () => {
  const today = (ms: number) => new Date(ms).toISOString().slice(0, 10);
  const en = translatorFor("en");
  const ja = translatorFor("ja");
  it.each([
    ["en", alert(), NOW - 10 * min, "Meeting in 10 minutes", "09:00"],
    ["en", alert({ location: "Room 4" }), NOW - min, "Meeting in 1 minute", "09:00 · Room 4"],
    ["en", alert(), NOW, "Meeting is starting now", "09:00"],
    ["en", alert(), NOW - 120 * min, "Meeting in 2 hours", "09:00"],
    ["en", alert({ title: "(no title)" }), NOW - 5 * min, "(no title) in 5 minutes", "09:00"],
    ["ja", alert(), NOW - 10 * min, "Meetingまであと10分", "09:00"],
  ] as const)("%s: %o at %i", (lang, a, at, title, body) => {
    const t = lang === "en" ? en : ja;
    expect(alertText(a, at, t, "24h", lang, "UTC", today)).toEqual({ title, body });
  });

  it("says how many minutes are really left when shown late", () => {
    expect(alertText(alert(), NOW - 7 * min, en, "24h", "en", "UTC", today).title).toBe(
      "Meeting in 7 minutes",
    );
  });

  it("names the day of an all-day event", () => {
    const trip = alert({ allDay: true, startWall: "2026-05-06", offset: 900 });
    expect(alertText(trip, NOW, en, "24h", "en", "UTC", today).title).toBe("Meeting tomorrow");
    expect(alertText(trip, NOW + 86_400_000, en, "24h", "en", "UTC", today).title).toBe(
      "Meeting today",
    );
    expect(alertText(trip, NOW - 86_400_000, en, "24h", "en", "UTC", today).title).toBe(
      "Meeting in 2 days",
    );
  });
});
