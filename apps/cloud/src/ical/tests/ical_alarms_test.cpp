/*
 * Tests the mapping between VALARM text and Reminder values in both directions. Single blocks go
 * through reminder_of_alarm against a fixed timed or all-day event and are compared as text;
 * alarm_of_reminder is checked by reading its own output back. The later tests push alarms through
 * parse_calendar and to_vcalendar, checking which of them land in the optional reminders list,
 * which stay as raw text in alarms, and that the written form splits the same way when read again.
 */
#include <gtest/gtest.h>

#include "ical/alarms.hpp"

namespace ferrowin::cloud::ical {
namespace {

using events::Reminder;

const date::time_zone& utc() { return *date::locate_zone("UTC"); }

// Berlin is on UTC+1 on 2 March, so 09:00 there is the 08:00 UTC that the tests with absolute
// triggers count back from.
Component timed_event() {
  Component c;
  c.uid = "meet";
  c.title = "Standup";
  // 08:00 UTC.
  c.timing = events::resolve_timing(false, "2026-03-02T09:00", "2026-03-02T09:30", "Europe/Berlin")
                 .value();
  return c;
}

// The end date is exclusive, so this covers 1 and 2 May. All-day triggers are counted from
// midnight at the start of 1 May.
Component all_day_event() {
  Component c;
  c.uid = "trip";
  c.title = "Trip";
  c.timing = events::resolve_timing(true, "2026-05-01", "2026-05-03", "").value();
  return c;
}

// The lines must bring their own closing CRLF, because END:VALARM is appended straight after them.
std::string alarm(const std::string& lines) {
  return "BEGIN:VALARM\r\n" + lines + "END:VALARM\r\n";
}

Reminder timed(int minutes) {
  Reminder r;
  r.minutes_before = minutes;
  return r;
}

// The time is held as minutes after midnight on the chosen day: on_day(1, 9) is 540 minutes into
// the day before the event.
Reminder on_day(int days_before, int hour, int minute = 0) {
  Reminder r;
  r.all_day = true;
  r.days_before = days_before;
  r.at_minutes = hour * 60 + minute;
  return r;
}

// Comparing this text instead of the structs looks only at the fields that matter for the kind of
// reminder, and gives readable failures. on_day(1, 9) shows as "1 d at 540 min", and an empty
// optional has a text of its own, so it can't be mistaken for a reminder of zero minutes.
std::string shown(const std::optional<Reminder>& r) {
  if (!r) return "kept as is";
  if (!r->all_day) return std::to_string(r->minutes_before) + " min";
  return std::to_string(r->days_before) + " d at " + std::to_string(r->at_minutes) + " min";
}

// An empty want means that the alarm has no equal reminder and has to remain raw text.
struct Case {
  std::string lines;
  std::optional<Reminder> want;
};

void check(const Component& c, const std::vector<Case>& cases) {
  for (const Case& k : cases) {
    // EXPECT lets the remaining cases run after a failure, and the streamed lines tell which case
    // it was.
    EXPECT_EQ(shown(reminder_of_alarm(alarm(k.lines), c)), shown(k.want)) << k.lines;
  }
}

// A reminder here is a whole number of minutes from 0 to one week before the start. -P1W gives 7 *
// 1440 = 10080 and is accepted, while -P7DT1M is one minute more and is not. Half a minute, a real
// repeat, a trigger tied to the end, an unsupported action and a missing trigger stay alarms too.
// A relative trigger after the start is pulled to 0, but an absolute one after the start is kept
// as is.
TEST(IcalAlarms, TimedEventAlarmsBecomeMinutesBefore) {
  check(timed_event(),
        {
            {"ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT10M\r\n", timed(10)},
            {"ACTION:AUDIO\r\nTRIGGER;RELATED=START:-PT1H\r\n", timed(60)},
            {"ACTION:EMAIL\r\nSUMMARY:s\r\nDESCRIPTION:d\r\n"
             "ATTENDEE:mailto:a@example.org\r\nTRIGGER:-P1D\r\n",
             timed(1440)},
            {"ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-P1W\r\n", timed(7 * 1440)},
            {"ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:PT0S\r\n", timed(0)},
            // After the start: reminded at the start.
            {"ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:PT5M\r\n", timed(0)},
            {"ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT5M\r\nREPEAT:0\r\n", timed(5)},
            // An instant 15 minutes before 08:00 UTC.
            {"ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER;VALUE=DATE-TIME:20260302T074500Z\r\n",
             timed(15)},
            {"ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER;VALUE=DATE-TIME:20260302T080000Z\r\n",
             timed(0)},
            {"ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER;VALUE=DATE-TIME:20260302T081000Z\r\n",
             std::nullopt},
            {"ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER;RELATED=END:-PT5M\r\n", std::nullopt},
            {"ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT5M\r\nREPEAT:2\r\nDURATION:PT5M\r\n",
             std::nullopt},
            {"ACTION:PROCEDURE\r\nATTACH:ftp://example.org/run\r\nTRIGGER:-PT5M\r\n", std::nullopt},
            {"ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT30S\r\n", std::nullopt},
            {"ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-P7DT1M\r\n", std::nullopt},
            {"ACTION:DISPLAY\r\nDESCRIPTION:x\r\n", std::nullopt},
        });
}

// The offset from midnight is split into days before and a time of day. -PT15H is -900 minutes,
// which is -1440 + 540, so one day before at 09:00; -PT1M becomes one day before at 23:59.
// -P6DT15H still lands on day 7, but -P7DT1M would need day 8 and is refused. An absolute instant
// is not mapped for an all-day event.
TEST(IcalAlarms, AllDayAlarmsBecomeADayAndATime) {
  check(all_day_event(),
        {
            {"ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT15H\r\n", on_day(1, 9)},
            {"ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:PT9H\r\n", on_day(0, 9)},
            {"ACTION:AUDIO\r\nTRIGGER:-P1DT15H\r\n", on_day(2, 9)},
            {"ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:PT0S\r\n", on_day(0, 0)},
            {"ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-P1D\r\n", on_day(1, 0)},
            {"ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:PT23H59M\r\n", on_day(0, 23, 59)},
            {"ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT1M\r\n", on_day(1, 23, 59)},
            {"ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-P6DT15H\r\n", on_day(7, 9)},
            {"ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-P7DT1M\r\n", std::nullopt},
            // The first day is over by then.
            {"ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:P1D\r\n", std::nullopt},
            {"ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER;VALUE=DATE-TIME:20260430T070000Z\r\n",
             std::nullopt},
        });
}

// A fixed instant rings once, while a reminder applies to every occurrence, so turning one into
// the other would change a series. The same 15 minutes given as a relative trigger do convert.
TEST(IcalAlarms, AnInstantOnASeriesStaysAnAlarm) {
  Component c = timed_event();
  c.rrule = "FREQ=DAILY";
  check(c, {{"ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER;VALUE=DATE-TIME:20260302T074500Z\r\n",
             std::nullopt},
            {"ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT15M\r\n", timed(15)}});
}

// Writing a reminder and reading it back must give the same reminder, and the trigger has to have
// the expected short spelling.
TEST(IcalAlarms, RemindersWriteTriggersThatReadBackTheSame) {
  struct Out {
    Reminder r;
    std::string trigger;
  };
  // For all-day reminders the trigger is the time of day minus the days before: on_day(2, 9) is
  // 540 - 2880 = -2340 minutes, written as one day and 15 hours. Zero is written as PT0S for both
  // kinds.
  const std::vector<Out> cases{
      {timed(10), "TRIGGER:-PT10M\r\n"},      {timed(0), "TRIGGER:PT0S\r\n"},
      {timed(1440), "TRIGGER:-P1D\r\n"},      {timed(90), "TRIGGER:-PT1H30M\r\n"},
      {on_day(1, 9), "TRIGGER:-PT15H\r\n"},   {on_day(0, 9), "TRIGGER:PT9H\r\n"},
      {on_day(2, 9), "TRIGGER:-P1DT15H\r\n"}, {on_day(1, 0), "TRIGGER:-P1D\r\n"},
      {on_day(0, 0), "TRIGGER:PT0S\r\n"},
  };
  for (const Out& k : cases) {
    // The event has to be of the reminder's kind, since the trigger alone doesn't tell them apart:
    // PT0S reads as 0 minutes on a timed event and as midnight of the first day on an all-day one.
    const Component c = k.r.all_day ? all_day_event() : timed_event();
    const std::string block = alarm_of_reminder(k.r, c.title);
    EXPECT_NE(block.find(k.trigger), std::string::npos) << block;
    EXPECT_NE(block.find("ACTION:DISPLAY\r\n"), std::string::npos) << block;
    EXPECT_NE(block.find("DESCRIPTION:" + c.title + "\r\n"), std::string::npos) << block;
    EXPECT_EQ(shown(reminder_of_alarm(block, c)), shown(k.r)) << block;
  }
}

// Holds the same meeting as timed_event, but written in UTC. The alarms are placed inside the
// VEVENT and must be complete blocks; an empty string gives an event without any.
std::string calendar_with(const std::string& alarms) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:meet\r\n"
         "DTSTART:20260302T080000Z\r\nDTEND:20260302T083000Z\r\nSUMMARY:Standup\r\n" +
         alarms + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// The search matches anywhere in the text, so a part can also hit the beginning of a longer value:
// "TRIGGER:-PT1H" would count "TRIGGER:-PT1H30M" as well.
std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Four alarms go in and three come out: the display and audio ones merge into one reminder, the
// email one becomes a second, and the one tied to the end stays raw.
TEST(IcalAlarms, ImportSplitsAlarmsAndExportWritesEachOnce) {
  const std::string display = alarm("ACTION:DISPLAY\r\nDESCRIPTION:Soon\r\nTRIGGER:-PT10M\r\n");
  // The same reminder by sound: one reminder, not two.
  const std::string audio = alarm("ACTION:AUDIO\r\nTRIGGER:-PT10M\r\n");
  const std::string email = alarm(
      "ACTION:EMAIL\r\nSUMMARY:s\r\nDESCRIPTION:d\r\nATTENDEE:mailto:a@example.org\r\n"
      "TRIGGER:-PT1H\r\n");
  const std::string at_end =
      alarm("ACTION:DISPLAY\r\nDESCRIPTION:Over\r\nTRIGGER;RELATED=END:PT0S\r\n");
  Parsed p = parse_calendar(calendar_with(display + audio + email + at_end), utc());
  ASSERT_EQ(p.events.size(), 1U);
  // Refers into p, which therefore has to stay alive and unchanged while c is used.
  const Component& c = p.events[0].main;
  ASSERT_TRUE(c.reminders);
  ASSERT_EQ(c.reminders->size(), 2U);
  EXPECT_EQ(shown((*c.reminders)[0]), "10 min");
  EXPECT_EQ(shown((*c.reminders)[1]), "60 min");
  ASSERT_EQ(c.alarms.size(), 1U);
  EXPECT_NE(c.alarms[0].find("RELATED=END"), std::string::npos);

  const std::string out = to_vcalendar(p.events[0]);
  // Two reminders plus one kept alarm.
  EXPECT_EQ(count(out, "BEGIN:VALARM"), 3U) << out;
  EXPECT_EQ(count(out, "TRIGGER:-PT10M"), 1U) << out;
  EXPECT_EQ(count(out, "TRIGGER:-PT1H"), 1U) << out;
  EXPECT_EQ(count(out, "TRIGGER;RELATED=END:PT0S"), 1U) << out;
  // Reminders first, the kept alarm after them.
  EXPECT_LT(out.find("TRIGGER:-PT1H"), out.find("RELATED=END"));

  // A second pass over the exported text shows that nothing is lost or doubled by repeated import
  // and export.
  Parsed again = parse_calendar(out, utc());
  const Component& back = again.events.at(0).main;
  ASSERT_TRUE(back.reminders);
  ASSERT_EQ(back.reminders->size(), 2U);
  EXPECT_EQ(shown((*back.reminders)[0]), "10 min");
  EXPECT_EQ(shown((*back.reminders)[1]), "60 min");
  EXPECT_EQ(back.alarms.size(), 1U);
}

// An unset reminders list and an empty one mean different things. Without any VALARM the list
// stays unset; with an alarm that can't be mapped it is set but empty, and the alarm itself is
// kept.
TEST(IcalAlarms, NoAlarmMeansDefaultsAndUnmappedOnesMeanNone) {
  Parsed none = parse_calendar(calendar_with(""), utc());
  EXPECT_FALSE(none.events.at(0).main.reminders);
  Parsed odd = parse_calendar(
      calendar_with(alarm("ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER;RELATED=END:PT0S\r\n")),
      utc());
  const Component& c = odd.events.at(0).main;
  ASSERT_TRUE(c.reminders);
  EXPECT_TRUE(c.reminders->empty());
  EXPECT_EQ(c.alarms.size(), 1U);
}

// An empty list would come back as unset if nothing were written for it, so a single ACTION:NONE
// alarm stands for it in the text.
TEST(IcalAlarms, NoRemindersTravelAsAnAlarmThatNeverAlerts) {
  Event e;
  e.main = timed_event();
  e.main.reminders = std::vector<Reminder>{};
  std::string out = to_vcalendar(e);
  EXPECT_EQ(count(out, "BEGIN:VALARM"), 1U) << out;
  EXPECT_EQ(count(out, "ACTION:NONE"), 1U) << out;
  // The second round works on text made from a parsed event, which shows that the marker neither
  // vanishes nor piles up. It must not end up in alarms, or it would be written once from there
  // and once for the empty list.
  for (int round = 0; round < 2; ++round) {
    Parsed back = parse_calendar(out, utc());
    const Component& c = back.events.at(0).main;
    ASSERT_TRUE(c.reminders);
    EXPECT_TRUE(c.reminders->empty());
    EXPECT_TRUE(c.alarms.empty());
    out = to_vcalendar(back.events[0]);
    EXPECT_EQ(count(out, "BEGIN:VALARM"), 1U) << out;
  }
  // Beside alarms that do alert, it is not needed.
  Parsed mixed = parse_calendar(
      calendar_with(alarm("ACTION:NONE\r\nTRIGGER;VALUE=DATE-TIME:19760401T005545Z\r\n") +
                    alarm("ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT5M\r\n")),
      utc());
  EXPECT_EQ(mixed.events.at(0).main.reminders->size(), 1U);
  EXPECT_EQ(count(to_vcalendar(mixed.events[0]), "ACTION:NONE"), 0U);
}

// At most five alarms become reminders. The sixth is still a valid one, but it is kept as raw text
// so that export doesn't lose it.
TEST(IcalAlarms, AlarmsPastTheLimitStayAndTravelAgain) {
  std::string alarms;
  for (int m : {5, 10, 15, 20, 25, 30}) {
    alarms += alarm("ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT" + std::to_string(m) + "M\r\n");
  }
  Parsed p = parse_calendar(calendar_with(alarms), utc());
  const Component& c = p.events.at(0).main;
  ASSERT_EQ(c.reminders->size(), 5U);
  ASSERT_EQ(c.alarms.size(), 1U);
  EXPECT_NE(c.alarms[0].find("TRIGGER:-PT30M"), std::string::npos);
  const std::string out = to_vcalendar(p.events[0]);
  // Five from reminders and one from the kept text.
  EXPECT_EQ(count(out, "BEGIN:VALARM"), 6U) << out;
  Parsed again = parse_calendar(out, utc());
  EXPECT_EQ(again.events.at(0).main.reminders->size(), 5U);
  EXPECT_EQ(again.events.at(0).main.alarms.size(), 1U);
}

// The reminder wins over a kept alarm with the same meaning, even though the texts differ (AUDIO
// against DISPLAY). Without this the user would be alerted twice.
TEST(IcalAlarms, AKeptAlarmEqualToAReminderIsNotWrittenTwice) {
  // Alarms kept before reminders were read from them, then a reminder set
  // for the same time.
  Component c = timed_event();
  c.reminders = std::vector<Reminder>{timed(10), on_day(1, 9)};
  c.alarms = {alarm("ACTION:AUDIO\r\nTRIGGER:-PT10M\r\n"),
              alarm("ACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT20M\r\n")};
  const std::vector<std::string> blocks = alarm_blocks(c);
  ASSERT_EQ(blocks.size(), 2U);  // the all-day reminder does not fit a timed event
  EXPECT_NE(blocks[0].find("TRIGGER:-PT10M"), std::string::npos);
  // The event's title as description shows that this block was built from the reminder, as the
  // kept audio alarm has no description.
  EXPECT_NE(blocks[0].find("DESCRIPTION:Standup"), std::string::npos);
  EXPECT_NE(blocks[1].find("TRIGGER:-PT20M"), std::string::npos);
}

}  // namespace
}  // namespace ferrowin::cloud::ical
