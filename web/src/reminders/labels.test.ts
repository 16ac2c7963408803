import { describe, expect, it } from "vitest";
import { allDayDraft, timedDraft, type EventDraft } from "../calendar/form/draft";
import { createPayload, updatePayload } from "../calendar/form/payload";
import type { Reminder } from "../calendar/model";
import { translatorFor } from "../lang";
import { reminderLabel, withReminder } from "./labels";

const timed = timedDraft("2026-05-05", 600, 660, "cal", "Europe/London");
const allDay = allDayDraft("2026-05-05", "2026-05-05", "cal", "Europe/London");
const r = (minutesBefore: number): Reminder => ({ minutesBefore });

describe("reminder labels", () => {
  const en = translatorFor("en");
  const ja = translatorFor("ja");
  it.each([
    [r(0), "At start", "開始時"],
    [r(10), "10 min before", "10分前"],
    [r(60), "1 hour before", "1時間前"],
    [r(90), "90 min before", "90分前"],
    [r(1440), "1 day before", "1日前"],
    [{ daysBefore: 0, at: "09:00" }, "On the day at 09:00", "当日 09:00"],
    [{ daysBefore: 2, at: "18:30" }, "2 days before at 18:30", "2日前 18:30"],
  ] as const)("%o reads %s", (reminder, english, japanese) => {
    expect(reminderLabel(reminder, en)).toBe(english);
    expect(reminderLabel(reminder, ja)).toBe(japanese);
  });

  it("keeps a list from the earliest alert to the latest, each reminder once", () => {
    expect(withReminder([r(10), r(60)], r(30))).toEqual([r(60), r(30), r(10)]);
    expect(withReminder([r(10)], r(10))).toEqual([r(10)]);
    expect(withReminder([{ daysBefore: 0, at: "09:00" }], { daysBefore: 1, at: "18:00" })).toEqual([
      { daysBefore: 1, at: "18:00" },
      { daysBefore: 0, at: "09:00" },
    ]);
  });
});

describe("reminders in the write payloads", () => {
  it.each<[string, EventDraft, unknown]>([
    ["the calendar's defaults send nothing", timed, undefined],
    ["none is sent as an empty list", { ...timed, reminders: [] }, []],
    ["a list is sent as it is", { ...timed, reminders: [r(10), r(0)] }, [r(10), r(0)]],
    [
      "minutes on an all-day event fall back to the defaults",
      { ...allDay, reminders: [r(10)] },
      undefined,
    ],
  ])("create: %s", (_, draft, want) => {
    expect(createPayload(draft).reminders).toEqual(want);
  });

  it.each<[string, EventDraft, EventDraft, unknown]>([
    [
      "unchanged sends nothing",
      { ...timed, reminders: [r(10)] },
      { ...timed, reminders: [r(10)] },
      undefined,
    ],
    ["a new list", { ...timed, reminders: null }, { ...timed, reminders: [r(5)] }, [r(5)]],
    ["back to the defaults", { ...timed, reminders: [r(5)] }, { ...timed, reminders: null }, null],
    ["to none", { ...timed, reminders: [r(5)] }, { ...timed, reminders: [] }, []],
    [
      "made all-day: its minutes give way to the defaults",
      { ...timed, reminders: [r(5)] },
      { ...timed, allDay: true, reminders: [r(5)] },
      null,
    ],
  ])("update: %s", (_, d0, d1, want) => {
    expect(updatePayload(d0, d1)?.reminders).toEqual(want);
  });
});
