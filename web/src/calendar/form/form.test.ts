import { describe, expect, it } from "vitest";
import { translatorFor } from "../../lang";
import type { CalendarEvent } from "../model";
import { addJoinLine, meetLinkOf, removeJoinLine } from "./conferencing";
import {
  allDayDraft,
  copyDraft,
  draftFromEvent,
  newEventDraft,
  startTimePatch,
  timedDraft,
  type EventDraft,
  type RepeatRule,
} from "./draft";
import { addGuests, removeGuest, splitTyped } from "./guests";
import { createPayload, updatePayload } from "./payload";
import { presetLabel, presetOf, presetRule, recurrenceLine } from "./recurrence";
import { durationText, mirrorRows, timeSummary } from "./timeSummary";

const en = translatorFor("en");
const ja = translatorFor("ja");

const base: EventDraft = timedDraft("2026-05-05", 600, 660, "cal-1", "Asia/Tokyo");

function event(over: Partial<CalendarEvent> = {}): CalendarEvent {
  return {
    id: "ev-1",
    title: "Design review",
    allDay: false,
    startWall: "2026-05-05T10:00:00",
    endWall: "2026-05-05T11:30:00",
    startTz: "Europe/Paris",
    status: "confirmed",
    busy: false,
    color: "#33aa66",
    calendarId: "cal-2",
    calendarSummary: "Work",
    accountEmail: "me@example.com",
    accessRole: "owner",
    ...over,
  };
}

describe("opening drafts", () => {
  it.each([
    ["a drag", "2026-05-05", 600, 690, ["2026-05-05", "10:00", "2026-05-05", "11:30"]],
    [
      "a drag to midnight",
      "2026-05-05",
      1380,
      1440,
      ["2026-05-05", "23:00", "2026-05-06", "00:00"],
    ],
  ])("%s", (_name, date, s, e, expected) => {
    const d = timedDraft(date, s, e, "cal-1", "UTC");
    expect([d.startDate, d.startTime, d.endDate, d.endTime]).toEqual(expected);
    expect([d.allDay, d.busy, d.conferencing]).toEqual([false, true, "none"]);
  });

  it("makes an all-day drag free, inclusive of its last day", () => {
    const d = allDayDraft("2026-05-05", "2026-05-07", "cal-1", "UTC");
    expect([d.allDay, d.busy, d.startDate, d.endDate, d.startTime, d.endTime]).toEqual([
      true,
      false,
      "2026-05-05",
      "2026-05-07",
      "09:00",
      "10:00",
    ]);
  });

  it.each([
    [10 * 60 + 10, 30, ["2026-05-05", "10:30", "2026-05-05", "11:00"]],
    [10 * 60 + 30, 30, ["2026-05-05", "10:30", "2026-05-05", "11:00"]],
    [23 * 60 + 40, 30, ["2026-05-06", "09:00", "2026-05-06", "09:30"]],
    [23 * 60 + 10, 60, ["2026-05-05", "23:30", "2026-05-06", "00:30"]],
    [0, 45, ["2026-05-05", "00:00", "2026-05-05", "00:45"]],
  ])("the new-event command at minute %i for %i minutes", (now, length, expected) => {
    const d = newEventDraft("2026-05-05", now, length, "cal-1", "UTC");
    expect([d.startDate, d.startTime, d.endDate, d.endTime]).toEqual(expected);
  });

  it("reads a timed event with its own zone, guests and pasted link", () => {
    const d = draftFromEvent(
      event({
        meetingUrl: "https://zoom.us/j/1",
        attendees: [
          { email: "a@x.com", name: "A", status: "accepted" },
          { name: "Name Only", status: "needsAction" },
        ],
        placeId: "p1",
        placeName: "Cafe",
        lat: 1,
        lng: 2,
      }),
      "UTC",
    );
    expect(d).toMatchObject({
      tz: "Europe/Paris",
      startDate: "2026-05-05",
      startTime: "10:00",
      endTime: "11:30",
      busy: false,
      conferencing: "link",
      meetingLink: "https://zoom.us/j/1",
      attendees: "a@x.com, Name Only",
      place: { placeId: "p1", name: "Cafe", lat: 1, lng: 2 },
      description: "",
      location: "",
    });
  });

  it("reads an all-day event with its last day and a Meet as attached", () => {
    const d = draftFromEvent(
      event({
        allDay: true,
        startWall: "2026-05-05",
        endWall: "2026-05-08",
        startTz: null,
        meetingUrl: "https://meet.google.com/abc-defg-hij",
        placeId: "p1",
      }),
      "Asia/Tokyo",
    );
    expect(d).toMatchObject({
      allDay: true,
      startDate: "2026-05-05",
      endDate: "2026-05-07",
      tz: "Asia/Tokyo",
      conferencing: "meet",
      meetingLink: "",
      place: null,
    });
  });

  it.each([
    ["an event of the primary calendar goes to the first other", "primary", "second"],
    ["an event of another calendar goes to the primary", "second", "primary"],
    ["the only writable calendar stays", "only", "only"],
  ])("copy: %s", (_name, from, expected) => {
    const writable =
      from === "only"
        ? [{ id: "only", isPrimary: true }]
        : [
            { id: "second", isPrimary: false },
            { id: "primary", isPrimary: true },
            { id: "third", isPrimary: false },
          ];
    const d = copyDraft(
      event({
        calendarId: from,
        busy: false,
        meetingUrl: "https://zoom.us/j/1",
        attendees: [{ email: "a@x.com", name: "A", status: "accepted" }],
      }),
      "UTC",
      writable,
    );
    expect([d.calendarId, d.busy, d.attendees, d.conferencing, d.meetingLink]).toEqual([
      expected,
      true,
      "",
      "none",
      "",
    ]);
  });
});

describe("recurrence line", () => {
  const rule = (over: Partial<RepeatRule>): RepeatRule => ({
    freq: "weekly",
    interval: 1,
    byDay: [],
    monthlyNthWeekday: false,
    ...over,
  });
  it.each([
    [
      "every 2 weeks on Mon and Wed until 30 June in Tokyo",
      rule({ interval: 2, byDay: ["MO", "WE"], until: "2026-06-30" }),
      "2026-06-01",
      "Asia/Tokyo",
      false,
      "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;UNTIL=20260630T145959Z",
    ],
    [
      "until in New York in summer",
      rule({ freq: "daily", until: "2026-07-04" }),
      "2026-06-01",
      "America/New_York",
      false,
      "RRULE:FREQ=DAILY;UNTIL=20260705T035959Z",
    ],
    [
      "all-day until is the bare date",
      rule({ freq: "daily", until: "2026-06-30" }),
      "2026-06-01",
      "Asia/Tokyo",
      true,
      "RRULE:FREQ=DAILY;UNTIL=20260630",
    ],
    [
      "weekly without days takes the start's weekday",
      rule({ count: 13 }),
      "2026-03-31",
      "UTC",
      false,
      "RRULE:FREQ=WEEKLY;BYDAY=TU;COUNT=13",
    ],
    [
      "count wins over until",
      rule({ freq: "yearly", count: 3, until: "2030-01-01" }),
      "2026-03-31",
      "UTC",
      false,
      "RRULE:FREQ=YEARLY;COUNT=3",
    ],
    [
      "the 5th Tuesday",
      presetRule("monthly", "2026-03-31"),
      "2026-03-31",
      "UTC",
      false,
      "RRULE:FREQ=MONTHLY;BYDAY=5TU",
    ],
    [
      "monthly on the date",
      rule({ freq: "monthly" }),
      "2026-03-31",
      "UTC",
      false,
      "RRULE:FREQ=MONTHLY",
    ],
    [
      "weekdays",
      presetRule("weekday", "2026-03-31"),
      "2026-03-31",
      "UTC",
      false,
      "RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR",
    ],
  ])("%s", (_name, r, start, tz, allDay, expected) => {
    expect(recurrenceLine(r, start, tz, allDay)).toBe(expected);
  });
});

describe("repeat presets", () => {
  it.each([
    ["monthly", "2026-03-31", "Monthly on the 5th Tuesday", "毎月第5火曜日"],
    ["monthly", "2026-03-03", "Monthly on the 1st Tuesday", "毎月第1火曜日"],
    ["monthly", "2026-03-22", "Monthly on the 4th Sunday", "毎月第4日曜日"],
    ["weekly", "2026-03-31", "Weekly on Tuesday", "毎週火曜日"],
    ["yearly", "2026-03-31", "Annually on March 31", "毎年3月31日"],
    ["weekday", "2026-03-31", "Every weekday (Mon–Fri)", "平日（月〜金）"],
  ] as const)("%s on %s", (preset, start, english, japanese) => {
    expect(presetLabel(preset, start, en)).toBe(english);
    expect(presetLabel(preset, start, ja)).toBe(japanese);
  });

  it.each<[string, RepeatRule, string | undefined]>([
    [
      "Mon–Fri in any order",
      {
        freq: "weekly",
        interval: 1,
        byDay: ["FR", "MO", "WE", "TU", "TH"],
        monthlyNthWeekday: false,
      },
      "weekday",
    ],
    [
      "Mon–Fri every 2 weeks",
      {
        freq: "weekly",
        interval: 2,
        byDay: ["MO", "TU", "WE", "TH", "FR"],
        monthlyNthWeekday: false,
      },
      undefined,
    ],
    [
      "Mon–Sat",
      {
        freq: "weekly",
        interval: 1,
        byDay: ["MO", "TU", "WE", "TH", "FR", "SA"],
        monthlyNthWeekday: false,
      },
      undefined,
    ],
    [
      "the start's weekday",
      { freq: "weekly", interval: 1, byDay: ["TU"], monthlyNthWeekday: false },
      "weekly",
    ],
    [
      "another weekday",
      { freq: "weekly", interval: 1, byDay: ["WE"], monthlyNthWeekday: false },
      undefined,
    ],
    [
      "daily with a count",
      { freq: "daily", interval: 1, byDay: [], monthlyNthWeekday: false, count: 2 },
      undefined,
    ],
  ])("%s reads as %s", (_name, r, expected) => {
    expect(presetOf(r, "2026-03-31")).toBe(expected);
  });
});

describe("conferencing", () => {
  it.each([
    ["meet.google.com/abc-defg-hij", "https://meet.google.com/abc-defg-hij"],
    ["  http://meet.google.com/abc-defg-hij?x=1 ", "https://meet.google.com/abc-defg-hij?x=1"],
    ["https://MEET.GOOGLE.COM/abc", "https://meet.google.com/abc"],
    ["https://meet.google.com.evil.example/abc", undefined],
    ["https://evil.example/meet.google.com", undefined],
    ["https://zoom.us/j/1", undefined],
    ["", undefined],
    ["http://[bad", undefined],
  ])("meetLinkOf(%j) → %s", (text, expected) => {
    expect(meetLinkOf(text)).toBe(expected);
  });

  it.each([
    ["", "Join: https://zoom.us/j/1"],
    ["  ", "Join: https://zoom.us/j/1"],
    ["Agenda", "Agenda\n\nJoin: https://zoom.us/j/1"],
    ["<p>Agenda</p>", "<p>Agenda</p><br><br>Join: https://zoom.us/j/1"],
  ])("the join line is added to %j and removed again", (description, withLine) => {
    const added = addJoinLine(description, "https://zoom.us/j/1");
    expect(added).toBe(withLine);
    expect(removeJoinLine(added, "https://zoom.us/j/1")).toBe(
      description.trim() ? description : "",
    );
  });

  it("removes only the first join line and leaves unrelated text alone", () => {
    const text = "A\n\nJoin: x\n\nJoin: x";
    expect(removeJoinLine(text, "x")).toBe("A\n\nJoin: x");
    expect(removeJoinLine("Join: y", "x")).toBe("Join: y");
  });
});

describe("changing the start time", () => {
  const span = {
    startDate: "2026-05-05",
    startTime: "10:00",
    endDate: "2026-05-05",
    endTime: "11:30",
  };
  it.each([
    ["earlier: the end stays", "09:00", {}],
    ["later but before the end: the end stays", "11:00", {}],
    ["onto the end: the length is kept", "11:30", { endDate: "2026-05-05", endTime: "13:00" }],
    ["past the end: the length is kept", "12:15", { endDate: "2026-05-05", endTime: "13:45" }],
    ["late: the end moves past midnight", "23:00", { endDate: "2026-05-06", endTime: "00:30" }],
    ["half typed: only the text", "1", {}],
  ])("%s", (_name, startTime, endPatch) => {
    expect(startTimePatch(span, startTime)).toEqual({ startTime, ...endPatch });
  });

  it("keeps a span over several days long and leaves an empty span alone", () => {
    const overnight = { ...span, startTime: "22:00", endDate: "2026-05-07", endTime: "08:00" };
    expect(startTimePatch(overnight, "23:00")).toEqual({ startTime: "23:00" });
    const long = { ...span, endDate: "2026-05-05", endTime: "10:00" };
    expect(startTimePatch(long, "12:00")).toEqual({ startTime: "12:00" });
  });
});

describe("guests", () => {
  it.each([
    ["a@x.com, b@y.com", { add: ["a@x.com"], rest: "b@y.com" }],
    ["a@x.com,", { add: ["a@x.com"], rest: "" }],
    ["a@x.com,bob,  c", { add: ["a@x.com", "bob"], rest: "c" }],
    ["no comma", { add: [], rest: "no comma" }],
  ])("typing %j", (typed, expected) => {
    expect(splitTyped(typed)).toEqual(expected);
  });

  it("adds only new entries holding an @, ignoring case", () => {
    expect(addGuests("A@x.com", [" a@X.com ", "bob", "c@y.com", "c@y.com"])).toBe(
      "A@x.com, c@y.com",
    );
    expect(addGuests("", ["  "])).toBe("");
    expect(removeGuest("a@x.com, b@y.com", "a@x.com")).toBe("b@y.com");
  });
});

describe("create payload", () => {
  it("sends a timed draft with its zone and nothing empty", () => {
    expect(createPayload(base)).toEqual({
      calendarId: "cal-1",
      title: "",
      busy: true,
      allDay: false,
      start: "2026-05-05T10:00",
      end: "2026-05-05T11:00",
      tz: "Asia/Tokyo",
    });
  });

  it("sends an all-day draft with the day after its last", () => {
    const body = createPayload(allDayDraft("2026-05-05", "2026-05-07", "cal-1", "UTC"));
    expect(body).toMatchObject({ allDay: true, start: "2026-05-05", end: "2026-05-08" });
    expect(body).not.toHaveProperty("tz");
  });

  it.each([
    [
      "a Zoom link becomes the description",
      { conferencing: "link", meetingLink: "https://zoom.us/j/9" },
      { description: "Join: https://zoom.us/j/9" },
    ],
    [
      "a Meet link without scheme is attached",
      { conferencing: "link", meetingLink: "meet.google.com/abc-defg-hij" },
      { conferencing: { meetUrl: "https://meet.google.com/abc-defg-hij" } },
    ],
    ["a new Meet", { conferencing: "meet" }, { conferencing: "meet" }],
    [
      "a link without scheme gets https in its join line",
      { conferencing: "link", meetingLink: " zoom.us/j/9 " },
      { description: "Join: https://zoom.us/j/9" },
    ],
    ["a blank pasted link sends nothing", { conferencing: "link", meetingLink: "  " }, {}],
    [
      "guests, place and location",
      {
        attendees: "a@x.com, b@y.com",
        location: "Cafe, 1 Main St",
        place: { placeId: "p", name: "Cafe", lat: 1, lng: 2 },
      },
      {
        attendees: ["a@x.com", "b@y.com"],
        location: "Cafe, 1 Main St",
        place: { placeId: "p", name: "Cafe", lat: 1, lng: 2 },
      },
    ],
    [
      "a repeat",
      { repeat: presetRule("weekly", "2026-05-05") },
      { recurrence: ["RRULE:FREQ=WEEKLY;BYDAY=TU"] },
    ],
  ] as const)("%s", (_name, over, extra) => {
    const body = createPayload({ ...base, ...over } as EventDraft);
    const { calendarId, title, busy, allDay, start, end, tz, ...rest } = body;
    void [calendarId, title, busy, allDay, start, end, tz];
    expect(rest).toEqual(extra);
  });
});

describe("update payload", () => {
  const d0: EventDraft = {
    ...base,
    title: "Old",
    description: "Agenda\n\nJoin: https://zoom.us/j/1",
    conferencing: "link",
    meetingLink: "https://zoom.us/j/1",
  };

  it("sends nothing when nothing changed", () => {
    expect(updatePayload(d0, { ...d0 })).toBeUndefined();
  });

  it.each([
    ["the title only", { title: "New" }, { title: "New" }],
    ["a typed location", { location: "Cafe" }, { location: "Cafe" }],
    [
      "the end time brings all the timing",
      { endTime: "12:00" },
      { allDay: false, start: "2026-05-05T10:00", end: "2026-05-05T12:00", tz: "Asia/Tokyo" },
    ],
    [
      "the zone alone brings all the timing",
      { tz: "UTC" },
      { allDay: false, start: "2026-05-05T10:00", end: "2026-05-05T11:00", tz: "UTC" },
    ],
    [
      "switching to all day",
      { allDay: true },
      { allDay: true, start: "2026-05-05", end: "2026-05-06" },
    ],
    [
      "dropping the pasted link removes its line",
      { conferencing: "none", meetingLink: "" },
      { description: "Agenda" },
    ],
    [
      "a new pasted link replaces the line",
      { meetingLink: "https://zoom.us/j/2" },
      { description: "Agenda\n\nJoin: https://zoom.us/j/2" },
    ],
    [
      "a pasted Meet link is attached and the old line removed",
      { meetingLink: "meet.google.com/xyz" },
      { conferencing: { meetUrl: "https://meet.google.com/xyz" }, description: "Agenda" },
    ],
    [
      "a new Meet",
      { conferencing: "meet", meetingLink: "" },
      { conferencing: "meet", description: "Agenda" },
    ],
    ["guests as a list", { attendees: "a@x.com" }, { attendees: ["a@x.com"] }],
  ] as const)("%s", (_name, over, expected) => {
    expect(updatePayload(d0, { ...d0, ...over } as EventDraft)).toEqual(expected);
  });

  it("removes a Meet with null and clears an emptied description and location", () => {
    const withMeet = { ...base, conferencing: "meet" as const, description: "x" };
    expect(updatePayload(withMeet, { ...withMeet, conferencing: "none", description: "" })).toEqual(
      {
        conferencing: null,
        description: null,
      },
    );
  });

  it("sends a changed place, or null when removed", () => {
    const place = { placeId: "p1", name: "Cafe", lat: 1, lng: 2 };
    expect(updatePayload(base, { ...base, place })).toEqual({ place });
    expect(updatePayload({ ...base, place }, base)).toEqual({ place: null });
  });
});

describe("time summary", () => {
  it.each([
    ["one day, timed", {}, "12h", "Tue, May 5 · 10:00 AM – 11:00 AM", "1h"],
    [
      "over midnight",
      { endDate: "2026-05-06", endTime: "00:30" },
      "24h",
      "Tue, May 5 10:00 → Wed, May 6 00:30",
      "14h 30m",
    ],
    ["a short one", { endTime: "10:45" }, "24h", "Tue, May 5 · 10:00 – 10:45", "45m"],
    ["ending before it starts", { endTime: "09:00" }, "24h", "Tue, May 5 · 10:00 – 09:00", ""],
    [
      "all day over days",
      { allDay: true, endDate: "2026-05-07" },
      "24h",
      "Tue, May 5 – Thu, May 7",
      "",
    ],
    ["all day on one day", { allDay: true }, "24h", "Tue, May 5", ""],
  ] as const)("%s", (_name, over, format, summary, duration) => {
    const d = { ...base, ...over };
    expect(timeSummary(d, format, "en").replace(/\u202f/g, " ")).toBe(summary);
    expect(durationText(d)).toBe(duration);
  });

  it("mirrors the span in each followed zone with weekday marks across dates", () => {
    const d = { ...base, startTime: "08:00", endTime: "09:30" };
    const rows = mirrorRows(d, ["Asia/Tokyo", "America/Los_Angeles", "Europe/London"]);
    expect(
      rows.map((r) => [r.zone, r.source, r.startTime, r.endTime, r.startWeekday, r.endWeekday]),
    ).toEqual([
      ["Asia/Tokyo", true, "08:00", "09:30", undefined, undefined],
      ["America/Los_Angeles", false, "16:00", "17:30", 0, undefined],
      ["Europe/London", false, "00:00", "01:30", undefined, undefined],
    ]);
    expect(mirrorRows({ ...d, startTime: "25:00" }, ["UTC"])).toEqual([]);
  });
});
