#include <gtest/gtest.h>

#include <vector>

#include "events/recurrence.hpp"

namespace ferrowin::cloud::events {
namespace {

struct Expanded {
  std::vector<std::string> walls, instants;
};

Expanded expand(const char* rule, const char* first, bool all_day, const char* tz,
                std::size_t limit = 10) {
  const date::time_zone* zone = tz ? find_zone(tz) : nullptr;
  LocalSeconds start = all_day
                           ? LocalSeconds{date::local_days{*parse_date(first)}.time_since_epoch()}
                           : *parse_wall(first);
  Expanded out;
  for_each_occurrence(rule, start, all_day, zone, [&](const Occurrence& o) {
    out.walls.push_back(all_day ? format_date(date::year_month_day{date::floor<date::days>(o.wall)})
                                : format_wall(o.wall));
    out.instants.push_back(format_instant(o.instant));
    return out.walls.size() < limit;
  });
  return out;
}

TEST(EventsRecurrence, WeeklyKeepsTheWallAcrossDaylightSaving) {
  auto e = expand("FREQ=WEEKLY;BYDAY=MO", "2026-03-02T09:00", false, "America/New_York", 3);
  EXPECT_EQ(e.walls, (std::vector<std::string>{"2026-03-02T09:00:00", "2026-03-09T09:00:00",
                                               "2026-03-16T09:00:00"}));
  EXPECT_EQ(e.instants, (std::vector<std::string>{"2026-03-02T14:00:00Z", "2026-03-09T13:00:00Z",
                                                  "2026-03-16T13:00:00Z"}));
}

TEST(EventsRecurrence, MonthlyOnTheFifthTuesday) {
  auto e = expand("FREQ=MONTHLY;BYDAY=5TU", "2026-03-31T15:00", false, "Europe/London", 5);
  EXPECT_EQ(e.walls, (std::vector<std::string>{"2026-03-31T15:00:00", "2026-06-30T15:00:00",
                                               "2026-09-29T15:00:00", "2026-12-29T15:00:00",
                                               "2027-03-30T15:00:00"}));
  // London is on summer time in June and September.
  EXPECT_EQ(e.instants[1], "2026-06-30T14:00:00Z");
  EXPECT_EQ(e.instants[3], "2026-12-29T15:00:00Z");
}

TEST(EventsRecurrence, CountAndUntilEndTheSeries) {
  EXPECT_EQ(expand("FREQ=DAILY;COUNT=3", "2026-03-02T09:00", false, "UTC").walls.size(), 3u);
  // UNTIL 23:59:59 on 30 June in Tokyo, as the form writes it: 30 June still counts.
  auto tokyo = expand("FREQ=DAILY;UNTIL=20260630T145959Z", "2026-06-28T09:00", false, "Asia/Tokyo");
  EXPECT_EQ(tokyo.walls, (std::vector<std::string>{"2026-06-28T09:00:00", "2026-06-29T09:00:00",
                                                   "2026-06-30T09:00:00"}));
  // UNTIL is an instant: 00:30 on 5 March in New York is after 23:59:59 on the 4th
  // there, though its wall reads earlier than UNTIL's UTC wall.
  auto ny =
      expand("FREQ=DAILY;UNTIL=20260305T045959Z", "2026-03-02T00:30", false, "America/New_York");
  EXPECT_EQ(ny.walls.back(), "2026-03-04T00:30:00");
  auto days =
      expand("FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;UNTIL=20260325", "2026-03-02", true, nullptr);
  EXPECT_EQ(days.walls,
            (std::vector<std::string>{"2026-03-02", "2026-03-04", "2026-03-16", "2026-03-18"}));
}

TEST(EventsRecurrence, ChecksTheRuleLine) {
  EXPECT_EQ(check_rule_line("RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;UNTIL=20260630T145959Z").rule,
            "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;UNTIL=20260630T145959Z");
  for (const char* bad : {"FREQ=WEEKLY", "RRULE:", "RRULE:FREQ=SECONDLY", "RRULE:FREQ=HOURLY",
                          "RRULE:FREQ=WEEKLY;BYDAY=MO'; DROP TABLE events;--", "RRULE:NONSENSE",
                          "RRULE:FREQ=DAILY;COUNT=999999", "EXDATE:20260302"}) {
    auto check = check_rule_line(bad);
    EXPECT_FALSE(check.rule) << bad;
    EXPECT_FALSE(check.error.empty()) << bad;
  }
}

}  // namespace
}  // namespace ferrowin::cloud::events
