/*
 * Checks when a reminder is due and which reminder lists are accepted. The first test feeds
 * alert_instant a start instant for timed events or a first day for all-day ones, with a zone, and
 * compares the resulting UTC instant. The second parses JSON lists, writes them back as text to
 * show duplicates and order, and goes through malformed lists that must be refused.
 */
#include <gtest/gtest.h>

#include "events/reminders.hpp"

namespace ferrowin::cloud::events {
namespace {

using nlohmann::json;

// A lead in minutes before the start; the other fields keep their defaults.
Reminder timed(int minutes) { return Reminder{.minutes_before = minutes}; }
// `at` is minutes after local midnight on the day that lies `days` before the first day, so 18 *
// 60 means 18:00.
Reminder all_day(int days, int at) {
  return Reminder{.all_day = true, .days_before = days, .at_minutes = at};
}

// All-day reminders take the offset in force on the reminder's own day: 09:00 in New York is
// 14:00Z on 7 March but 13:00Z on 8 March, after the change.
TEST(EventReminders, AlertInstants) {
  struct Case {
    const char* what;
    Reminder reminder;
    const char* start_utc;  // timed events
    const char* first_day;  // all-day events
    const char* zone;
    const char* at;
  } cases[] = {
      {"ten minutes before", timed(10), "2026-03-02T09:00:00Z", nullptr, "UTC",
       "2026-03-02T08:50:00Z"},
      {"at start", timed(0), "2026-03-02T09:00:00Z", nullptr, "Asia/Tokyo", "2026-03-02T09:00:00Z"},
      // Minutes count real time: New York springs forward at 02:00 on 8 March,
      // so a day's lead before 09:00 is 08:00 the evening before by the wall.
      {"a day before a clock change", timed(1440), "2026-03-08T13:00:00Z", nullptr,
       "America/New_York", "2026-03-07T13:00:00Z"},
      {"on the day at 09:00 in Tokyo", all_day(0, 9 * 60), nullptr, "2026-03-02", "Asia/Tokyo",
       "2026-03-02T00:00:00Z"},
      {"on the day at 09:00 in New York", all_day(0, 9 * 60), nullptr, "2026-03-02",
       "America/New_York", "2026-03-02T14:00:00Z"},
      {"a day before at 18:00 in Honolulu", all_day(1, 18 * 60), nullptr, "2026-03-02",
       "Pacific/Honolulu", "2026-03-02T04:00:00Z"},
      // Two days before at 09:00 is still winter time; the day itself is not.
      {"two days before, across the change", all_day(2, 9 * 60), nullptr, "2026-03-09",
       "America/New_York", "2026-03-07T14:00:00Z"},
      {"the day before, after the change", all_day(1, 9 * 60), nullptr, "2026-03-09",
       "America/New_York", "2026-03-08T13:00:00Z"},
      {"a week before, across the change", all_day(7, 9 * 60), nullptr, "2026-03-10",
       "America/New_York", "2026-03-03T14:00:00Z"},
      // 02:30 does not exist on 8 March in New York; the wall moves forward.
      {"a time the clock skips", all_day(0, 2 * 60 + 30), nullptr, "2026-03-08", "America/New_York",
       "2026-03-08T07:30:00Z"},
  };
  for (const auto& c : cases) {
    std::optional<Seconds> start;
    std::optional<date::year_month_day> day;
    // Each case sets either start_utc or first_day; the other optional stays empty, which matches
    // the kind of reminder.
    if (c.start_utc) start = parse_instant(c.start_utc);
    if (c.first_day) day = parse_date(c.first_day);
    const auto at = alert_instant(c.reminder, start, day, *find_zone(c.zone));
    ASSERT_TRUE(at) << c.what;
    EXPECT_EQ(format_instant(*at), c.at) << c.what;
  }
}

TEST(EventReminders, ListsAreCheckedAndKeptInOrder) {
  auto list = parse_reminders(
      json::parse(R"([{"minutesBefore":10},{"minutesBefore":0},{"minutesBefore":10}])"), "R");
  ASSERT_TRUE(list.ok());
  // The second 10 is dropped and the first keeps its place; the list is not sorted by time.
  EXPECT_EQ(reminders_text(list.value()), R"([{"minutesBefore":10},{"minutesBefore":0}])");
  auto days = parse_reminders(json::parse(R"([{"daysBefore":1,"at":"09:00"}])"), "R");
  ASSERT_TRUE(days.ok());
  // The JSON library sorts object keys, hence "at" before "daysBefore".
  EXPECT_EQ(reminders_text(days.value()), R"([{"at":"09:00","daysBefore":1}])");
  // The second argument says whether the event is all-day: a reminder in days fits only such an
  // event.
  EXPECT_TRUE(reminder_kind_mismatch(days.value(), false));
  EXPECT_FALSE(reminder_kind_mismatch(days.value(), true));

  // 10081 is one minute more than a week (7 * 1440 = 10080), and the last list has six entries.
  // The others have a wrong type or clock form, lack a field or mix both kinds.
  for (
      const char* bad : {
          R"({"minutesBefore":10})",
          R"([{"minutesBefore":-1}])",
          R"([{"minutesBefore":10081}])",
          R"([{"minutesBefore":1.5}])",
          R"([{"minutesBefore":"10"}])",
          R"([{"daysBefore":8,"at":"09:00"}])",
          R"([{"daysBefore":1,"at":"24:00"}])",
          R"([{"daysBefore":1,"at":"9:00"}])",
          R"([{"daysBefore":1}])",
          R"([{"minutesBefore":10,"daysBefore":1}])",
          R"([{"minutesBefore":1},{"minutesBefore":2},{"minutesBefore":3},{"minutesBefore":4},{"minutesBefore":5},{"minutesBefore":6}])",
      }) {
    EXPECT_FALSE(parse_reminders(json::parse(bad), "R").ok()) << bad;
  }
}

}  // namespace
}  // namespace ferrowin::cloud::events
