import { describe, expect, it } from "vitest";
import { translatorFor } from "../../lang";
import { addDays } from "../time";
import { paletteCommands, settingsTabs } from "./commands";
import {
  captureHint,
  formDraftFromCapture,
  repeatFromRule,
  type CaptureReply,
} from "./captureDraft";
import { recurrenceLine } from "../form/recurrence";
import { captureErrorKey } from "./captureRequest";
import { scaledSize } from "./image";
import {
  capturePlace,
  flatOptions,
  looksLikeCommand,
  matchingCommands,
  paletteGroups,
  stepActive,
} from "./options";

const t = translatorFor("en");
const titled = (overrideActive = false) =>
  paletteCommands({
    hasWritableCalendar: true,
    overrideActive,
    settingsTabs: settingsTabs(false),
  }).map((command) => ({ command, title: t(command.titleKey) as string }));

const ids = (groups: ReturnType<typeof paletteGroups>) =>
  flatOptions(groups).map((o) =>
    o.kind === "capture" ? "capture" : o.kind === "event" ? `event:${o.event.id}` : o.command.id,
  );

describe("commands", () => {
  it("keeps the fixed order and its conditions", () => {
    const all = paletteCommands({
      hasWritableCalendar: true,
      overrideActive: false,
      settingsTabs: settingsTabs(true),
    }).map((c) => c.id);
    expect(all.slice(0, 11)).toEqual([
      "new-event",
      "tz-override",
      "day-log",
      "weekly-review",
      "help",
      "view-day",
      "view-3days",
      "view-week",
      "view-month",
      "view-year",
      "today",
    ]);
    expect(all).toContain("settings-developer");
    const plain = paletteCommands({
      hasWritableCalendar: false,
      overrideActive: true,
      settingsTabs: settingsTabs(false),
    }).map((c) => c.id);
    expect(plain).not.toContain("new-event");
    expect(plain).toContain("tz-revert");
    expect(plain).not.toContain("tz-override");
    expect(plain).not.toContain("settings-developer");
  });
});

describe("does the query look like a command", () => {
  it.each([
    ["", false],
    ["wee", true],
    ["week", true],
    ["Week view", true],
    ["jump", true],
    ["予定", true],
    ["タイムゾーン", true],
    ["lunch with Sam Tue 1pm", false],
    ["lunch", false],
    ["settings 2", false],
    ["zz", false],
    // Twelve letters matching only a keyword word still read as a command…
    ["acknowledgem", true],
    // …thirteen do not.
    ["acknowledgeme", false],
  ])("%j → %s", (query, expected) => {
    const list = titled();
    expect(looksLikeCommand(matchingCommands(list, query), query)).toBe(expected);
  });

  it("a title prefix counts at any length", () => {
    const list = titled();
    const q = "view in another";
    expect(looksLikeCommand(matchingCommands(list, q), q)).toBe(true);
  });
});

describe("capture row", () => {
  it.each([
    [true, false, "wee", true, "last"],
    [true, false, "lunch with Sam Tue 1pm", false, "first"],
    [true, true, "", false, "alone"],
    [true, true, "week", true, "alone"],
    [true, false, "   ", false, "none"],
    [false, false, "lunch tomorrow", false, "none"],
  ] as const)("available %s image %s %j → %s", (available, image, query, looks, place) => {
    expect(capturePlace(available, image, query, looks)).toBe(place);
  });

  it("lists the week view and the weekly review for 'wee', capture last", () => {
    const list = ids(paletteGroups(titled(), "wee", new Set(), true, false));
    expect(list).toEqual(["weekly-review", "view-week", "capture"]);
  });

  it("puts capture first for an event phrase and alone with an image", () => {
    expect(ids(paletteGroups(titled(), "lunch with Sam Tue 1pm", new Set(), true, false))).toEqual([
      "capture",
    ]);
    expect(ids(paletteGroups(titled(), "week", new Set(), true, true))).toEqual(["capture"]);
    expect(ids(paletteGroups(titled(), "week", new Set(), false, false))).not.toContain("capture");
  });
});

describe("sections", () => {
  it("shows unseen new commands first, then Actions, View and Settings", () => {
    const groups = paletteGroups(titled(), "", new Set(), true, false);
    expect(groups.map((g) => g.heading)).toEqual(["New", "Actions", "View", "Settings"]);
    expect(groups[0].options.map((o) => (o.kind === "command" ? o.command.id : ""))).toEqual([
      "tz-override",
      "day-log",
      "weekly-review",
      "tasks",
    ]);
  });

  it("moves a seen command back to its section without its badge", () => {
    const groups = paletteGroups(titled(), "", new Set(["tasks", "day-log"]), true, false);
    const flat = flatOptions(groups);
    const tasks = flat.find((o) => o.kind === "command" && o.command.id === "tasks");
    expect(tasks).toMatchObject({ unseenNew: false });
    expect(groups[0].options.map((o) => (o.kind === "command" ? o.command.id : ""))).toEqual([
      "tz-override",
      "weekly-review",
    ]);
    expect(groups.find((g) => g.heading === "View")?.options.at(-2)).toBe(tasks);
  });

  it("offers the way back during an override", () => {
    const flat = ids(paletteGroups(titled(true), "time", new Set(), true, false));
    expect(flat).toContain("tz-revert");
    expect(flat).not.toContain("tz-override");
  });

  it.each([
    [0, 5, 1, 1],
    [4, 5, 1, 0],
    [0, 5, -1, 4],
    [0, 0, 1, 0],
  ] as const)("arrow from %i of %i by %i → %i", (from, count, dir, to) => {
    expect(stepActive(from, count, dir)).toBe(to);
  });
});

describe("images", () => {
  it.each([
    [4000, 3000, 1600, 1200],
    [800, 600, 800, 600],
    [1600, 1600, 1600, 1600],
    [1000, 5000, 320, 1600],
    [1601, 3, 1600, 3],
    [3333, 2000, 1600, 960],
  ])("%i × %i → %i × %i", (w, h, ew, eh) => {
    expect(scaledSize(w, h)).toEqual({ width: ew, height: eh });
  });
});

describe("capture replies", () => {
  it.each([
    [429, "capture.err.limit"],
    [413, "capture.err.tooLarge"],
    [501, "capture.err.noVision"],
    [500, "capture.err.failed"],
    [400, "capture.err.failed"],
  ])("status %i → %s", (status, key) => {
    expect(captureErrorKey(status)).toBe(key);
  });

  it("turns an all-day draft's exclusive end into the last day", () => {
    const d = formDraftFromCapture(
      { title: "Offsite", allDay: true, start: "2027-05-05", end: "2027-05-08", tz: "Asia/Tokyo" },
      "cal_1",
    );
    expect(d).toMatchObject({
      allDay: true,
      startDate: "2027-05-05",
      endDate: "2027-05-07",
      startTime: "09:00",
      endTime: "10:00",
      calendarId: "cal_1",
      busy: true,
      location: "",
      place: null,
      attendees: "",
      conferencing: "none",
    });
  });

  it("reads a timed draft's dates and clocks, guests joined", () => {
    const d = formDraftFromCapture(
      {
        title: "Lunch",
        allDay: false,
        start: "2026-12-31T23:30:00",
        end: "2027-01-01T00:15:00",
        tz: "Europe/London",
        location: "Marunouchi",
        attendeeEmails: ["a@x.example", "b@x.example"],
      },
      "cal_1",
    );
    expect(d).toMatchObject({
      startDate: "2026-12-31",
      startTime: "23:30",
      endDate: "2027-01-01",
      endTime: "00:15",
      tz: "Europe/London",
      location: "Marunouchi",
      attendees: "a@x.example, b@x.example",
    });
  });

  it.each<[string, string]>([
    ["RRULE:FREQ=WEEKLY;BYDAY=MO", "2027-01-04"],
    ["RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=TU", "2027-01-05"],
    ["RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "2026-12-31"],
    ["RRULE:FREQ=MONTHLY;BYDAY=2TU", "2027-01-12"],
    ["RRULE:FREQ=MONTHLY", "2027-01-15"],
    ["RRULE:FREQ=DAILY", "2026-12-31"],
  ])("a draft repeating %s opens the form with the rule it writes back", (line, start) => {
    const d = formDraftFromCapture(
      { title: "x", allDay: true, start, end: addDays(start, 1), tz: "UTC", recurrence: [line] },
      "cal_1",
    );
    expect(d.repeat).toBeDefined();
    expect(recurrenceLine(d.repeat!, d.startDate, d.tz, d.allDay)).toBe(line);
  });

  it.each<[string, string]>([
    ["RRULE:FREQ=MONTHLY;BYDAY=-1FR", "2027-01-29"],
    ["RRULE:FREQ=HOURLY", "2027-01-04"],
    ["RRULE:FREQ=WEEKLY;BYDAY=XX", "2027-01-04"],
    ["FREQ=WEEKLY", "2027-01-04"],
  ])("a rule the form cannot hold (%s) opens without a repeat", (line, start) => {
    expect(repeatFromRule(line, start)).toBeUndefined();
  });

  it.each<[Partial<CaptureReply>, string | null]>([
    [{ source: "rules" }, null],
    [
      { source: "fallback" },
      "AI was unavailable; this is a best-effort parse, review before creating",
    ],
    [
      { source: "rules", draft: { unresolvedAttendees: ["Sam", "Kenji"] } as never },
      "No contact found for “Sam”, “Kenji”; add them by email",
    ],
    [
      { source: "fallback", draft: { unresolvedAttendees: ["Sam"] } as never },
      "AI was unavailable; this is a best-effort parse, review before creating. No contact found for “Sam”; add them by email",
    ],
  ])("hint for %j", (reply, hint) => {
    const draft = { title: "x", allDay: false, start: "", end: "", tz: "UTC", ...reply.draft };
    expect(captureHint(t, { ...reply, draft })).toBe(hint);
  });
});
