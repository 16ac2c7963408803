import { describe, expect, it } from "vitest";
import { translatorFor } from "../../lang";
import { ruleInWords } from "./ruleWords";

describe("a series' rule in words", () => {
  it.each<[string, string[] | null, string | null, string | null]>([
    [
      "weekly on two days, counted",
      ["RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH;COUNT=13"],
      "Every 2 weeks on Tuesday and Thursday, 13 times",
      "2週間ごと（火曜日、木曜日）、13回",
    ],
    [
      "days in any order, said Monday first",
      ["RRULE:FREQ=WEEKLY;BYDAY=FR,MO"],
      "Weekly on Monday and Friday",
      "毎週（月曜日、金曜日）",
    ],
    [
      "daily until a date",
      ["RRULE:FREQ=DAILY;UNTIL=20270304T235959Z"],
      "Daily, until Mar 4, 2027",
      "毎日、2027/03/04まで",
    ],
    [
      "every 3 months",
      ["EXDATE:20270101T100000Z", "RRULE:FREQ=MONTHLY;INTERVAL=3"],
      "Every 3 months",
      "3か月ごと",
    ],
    ["yearly", ["RRULE:FREQ=YEARLY"], "Yearly", "毎年"],
    ["no rule", null, null, null],
    ["a frequency it cannot say", ["RRULE:FREQ=HOURLY"], null, null],
    ["a broken interval", ["RRULE:FREQ=WEEKLY;INTERVAL=0"], null, null],
  ])("%s", (_name, lines, en, ja) => {
    expect(ruleInWords(lines, "en", translatorFor("en"))).toBe(en);
    expect(ruleInWords(lines, "ja", translatorFor("ja"))).toBe(ja);
  });
});
