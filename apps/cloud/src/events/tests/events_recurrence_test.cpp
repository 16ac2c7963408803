#include <gtest/gtest.h>

#include <vector>

#include "events/recurrence.hpp"

namespace ferrowin::cloud::events {
namespace {

struct Expanded {
  std::vector<std::string> walls, instants;
};

// An endless rule ends only because the callback returns false once `limit` entries are held.
// Parsed values are dereferenced at once, so `first` must be well formed: a date when all_day is
// set, a wall time otherwise.
Expanded expand(const char* rule, const char* first, bool all_day, const char* tz,
                std::size_t limit = 10) {
  const date::time_zone* zone = tz ? find_zone(tz) : nullptr;
  // An all-day start becomes midnight of its date, so both kinds of series share one type.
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
  // New York moves from UTC-5 to UTC-4 on 8 March 2026, so 09:00 is 14:00Z on the 2nd and 13:00Z
  // from the 9th on.
  EXPECT_EQ(e.walls, (std::vector<std::string>{"2026-03-02T09:00:00", "2026-03-09T09:00:00",
                                               "2026-03-16T09:00:00"}));
  EXPECT_EQ(e.instants, (std::vector<std::string>{"2026-03-02T14:00:00Z", "2026-03-09T13:00:00Z",
                                                  "2026-03-16T13:00:00Z"}));
}

TEST(EventsRecurrence, MonthlyOnTheFifthTuesday) {
  auto e = expand("FREQ=MONTHLY;BYDAY=5TU", "2026-03-31T15:00", false, "Europe/London", 5);
  // Months with only four Tuesdays are skipped: after 31 March the next fifth Tuesday is 30 June.
  EXPECT_EQ(e.walls, (std::vector<std::string>{"2026-03-31T15:00:00", "2026-06-30T15:00:00",
                                               "2026-09-29T15:00:00", "2026-12-29T15:00:00",
                                               "2027-03-30T15:00:00"}));
  // London is on summer time in June and September.
  EXPECT_EQ(e.instants[1], "2026-06-30T14:00:00Z");
  EXPECT_EQ(e.instants[3], "2026-12-29T15:00:00Z");
}

TEST(EventsRecurrence, CountAndUntilEndTheSeries) {
  // COUNT includes the first occurrence: 2, 3 and 4 March, well under the default limit of 10.
  EXPECT_EQ(expand("FREQ=DAILY;COUNT=3", "2026-03-02T09:00", false, "UTC").walls.size(), 3u);
  // UNTIL 23:59:59 on 30 June in Tokyo, as the form writes it: 30 June still counts.
  auto tokyo = expand("FREQ=DAILY;UNTIL=20260630T145959Z", "2026-06-28T09:00", false, "Asia/Tokyo");
  // Tokyo is UTC+9, so 09:00 on 30 June is 00:00Z that day, before UNTIL, while 09:00 on 1 July is
  // 00:00Z on 1 July, after it.
  EXPECT_EQ(tokyo.walls, (std::vector<std::string>{"2026-06-28T09:00:00", "2026-06-29T09:00:00",
                                                   "2026-06-30T09:00:00"}));
  // UNTIL is an instant: 00:30 on 5 March in New York is after 23:59:59 on the 4th
  // there, though its wall reads earlier than UNTIL's UTC wall.
  auto ny =
      expand("FREQ=DAILY;UNTIL=20260305T045959Z", "2026-03-02T00:30", false, "America/New_York");
  EXPECT_EQ(ny.walls.back(), "2026-03-04T00:30:00");
  auto days =
      expand("FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;UNTIL=20260325", "2026-03-02", true, nullptr);
  // Weeks alternate from 2 March, so 23 and 25 March fall in a skipped week and the series ends on
  // the 18th.
  EXPECT_EQ(days.walls,
            (std::vector<std::string>{"2026-03-02", "2026-03-04", "2026-03-16", "2026-03-18"}));
}

TEST(EventsRecurrence, AddedDatesJoinTheRuleInOrderOnce) {
  // One added before the first, one on a rule occurrence, one after the count.
  auto e = expand(
      "FREQ=DAILY;COUNT=3\nRDATE:2026-03-07T09:00:00Z,2026-03-03T09:00:00Z,2026-03-01T12:00:00Z",
      "2026-03-02T09:00", false, "UTC");
  EXPECT_EQ(e.walls, (std::vector<std::string>{"2026-03-01T12:00:00", "2026-03-02T09:00:00",
                                               "2026-03-03T09:00:00", "2026-03-04T09:00:00",
                                               "2026-03-07T09:00:00"}));
  // Without a rule the series is its first date and the added ones; an added
  // instant takes its wall in the series' zone.
  auto alone = expand("RDATE:2026-03-30T07:00:00Z", "2026-03-02T09:00", false, "Europe/Berlin");
  EXPECT_EQ(alone.walls, (std::vector<std::string>{"2026-03-02T09:00:00", "2026-03-30T09:00:00"}));
  auto days = expand("RDATE:2026-03-10,2026-03-04", "2026-03-04", true, nullptr);
  EXPECT_EQ(days.walls, (std::vector<std::string>{"2026-03-04", "2026-03-10"}));
  // A walk stopped among the added dates stops.
  EXPECT_EQ(expand("FREQ=DAILY;COUNT=2\nRDATE:2026-03-05T09:00:00Z,2026-03-06T09:00:00Z",
                   "2026-03-02T09:00", false, "UTC", 3)
                .walls.size(),
            3u);

  const LocalSeconds first = *parse_wall("2026-03-02T09:00");
  const auto* utc = find_zone("UTC");
  auto last = last_occurrence("FREQ=DAILY;COUNT=2\nRDATE:2026-04-01T09:00:00Z", first, false, utc);
  ASSERT_TRUE(last);
  EXPECT_EQ(format_instant(last->instant), "2026-04-01T09:00:00Z");
  EXPECT_FALSE(last_occurrence("FREQ=DAILY\nRDATE:2026-04-01T09:00:00Z", first, false, utc));
  EXPECT_TRUE(has_count("RDATE:2026-04-01T09:00:00Z"));
  EXPECT_EQ(check_rule_load("RDATE:2026-04-01T09:00:00Z", first, false, utc), "");
}

TEST(EventsRecurrence, StoredRuleSplitsIntoRuleAndAddedDates) {
  const std::vector<std::string> keys{"2026-03-07T08:00:00Z", "2026-03-10T08:00:00Z"};
  struct Case {
    std::optional<std::string> rule;
    std::vector<std::string> added;
  };
  for (const Case& c :
       {Case{"FREQ=WEEKLY;COUNT=4", keys}, Case{std::nullopt, keys}, Case{"FREQ=DAILY", {}}}) {
    auto joined = join_recurrence(c.rule, c.added);
    ASSERT_TRUE(joined);
    auto back = split_recurrence(*joined);
    EXPECT_EQ(back.rule, c.rule) << *joined;
    EXPECT_EQ(back.added, c.added) << *joined;
  }
  EXPECT_EQ(join_recurrence("FREQ=DAILY", {}), "FREQ=DAILY");
  EXPECT_FALSE(join_recurrence(std::nullopt, {}));
}

TEST(EventsRecurrence, ChecksTheRuleLine) {
  // The accepted rule comes back without its "RRULE:" prefix, the form the walking functions take.
  EXPECT_EQ(check_rule_line("RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;UNTIL=20260630T145959Z").rule,
            "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;UNTIL=20260630T145959Z");
  // HOURLY is refused here although the expander itself can walk it, as the cases further down
  // show.
  for (const char* bad : {"FREQ=WEEKLY", "RRULE:", "RRULE:FREQ=SECONDLY", "RRULE:FREQ=HOURLY",
                          "RRULE:FREQ=WEEKLY;BYDAY=MO'; DROP TABLE events;--", "RRULE:NONSENSE",
                          "RRULE:FREQ=DAILY;COUNT=999999", "EXDATE:20260302"}) {
    auto check = check_rule_line(bad);
    EXPECT_FALSE(check.rule) << bad;
    EXPECT_FALSE(check.error.empty()) << bad;
  }
}

// The expander keeps walks by chunk of walls and jumps ahead to a window; what
// it visits from any start must be what a walk from the first occurrence finds
// from there, cold or warm, across chunk edges, gaps of years, the rule's end,
// and intervals whose phase a jump must keep.
TEST(EventsRecurrence, ExpanderVisitsWhatAWalkFromTheStartVisits) {
  struct Case {
    const char* rule;
    const char* first;
    bool all_day;
    const char* tz;
  };
  const Case cases[] = {
      {"FREQ=DAILY;INTERVAL=2", "2021-03-01T08:00", false, "Europe/London"},
      {"FREQ=WEEKLY;BYDAY=MO,WE", "2021-03-03T17:30", false, "America/New_York"},
      {"FREQ=MONTHLY;BYDAY=-1FR", "2024-01-26T23:30", false, "Asia/Tokyo"},
      {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", "2024-02-29", true, nullptr},
      {"FREQ=WEEKLY;INTERVAL=2;BYDAY=TU;UNTIL=20261020T225959Z", "2026-01-06T10:00", false,
       "Europe/Berlin"},
      {"FREQ=HOURLY;INTERVAL=5", "2026-03-01T00:00", false, "Europe/London"},
      {"FREQ=MINUTELY;INTERVAL=45", "2026-10-01T00:10", false, "UTC"},
      {"FREQ=MONTHLY;INTERVAL=3;BYMONTHDAY=15", "2025-11-15T12:00", false, "Europe/Paris"},
      {"FREQ=YEARLY;INTERVAL=2", "2019-03-08", true, nullptr},
      {"FREQ=DAILY;INTERVAL=9", "2026-01-01T06:00", false, "America/Los_Angeles"},
      // Added dates: near the rule, in its gaps, years on, and alone.
      {"FREQ=WEEKLY;BYDAY=MO\nRDATE:2026-03-11T10:00:00Z,2029-01-01T00:00:00Z,2031-06-20T08:00:00Z",
       "2026-03-02T09:00", false, "Europe/London"},
      {"FREQ=MONTHLY;UNTIL=20261231T235959Z\nRDATE:2027-02-27T12:00:00Z", "2026-01-15T12:00", false,
       "UTC"},
      {"RDATE:2026-03-09T09:00:00Z,2027-02-28T09:00:00Z,2031-07-01T09:00:00Z", "2026-03-01T09:00",
       false, "Asia/Tokyo"},
      {"FREQ=YEARLY\nRDATE:2026-10-19,2031-06-16", "2019-03-08", true, nullptr},
  };
  const char* starts[] = {"2020-01-01T00:00", "2026-03-08T00:30", "2026-03-29T01:00",
                          "2026-10-19T12:00", "2027-02-27T00:00", "2031-06-15T09:00"};
  SeriesExpander expander;
  for (const Case& c : cases) {
    const date::time_zone* zone = c.tz ? find_zone(c.tz) : nullptr;
    const LocalSeconds first =
        c.all_day ? LocalSeconds{date::local_days{*parse_date(c.first)}.time_since_epoch()}
                  : *parse_wall(c.first);
    for (const char* s : starts) {
      const LocalSeconds from = *parse_wall(s);
      // Enough to run over several chunks for the frequent rules.
      const std::size_t limit = 40;
      std::vector<std::string> walked, kept;
      for_each_occurrence(c.rule, first, c.all_day, zone, [&](const Occurrence& o) {
        if (o.wall >= from) walked.push_back(format_wall(o.wall) + format_instant(o.instant));
        return walked.size() < limit;
      });
      for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(std::string(c.rule) + " from " + s + (round ? " (kept)" : " (cold)"));
        kept.clear();
        expander.each(
            c.rule, first, c.all_day, zone,
            [&](const Occurrence& o) {
              kept.push_back(format_wall(o.wall) + format_instant(o.instant));
              return kept.size() < limit;
            },
            from);
        EXPECT_EQ(kept, walked);
      }
    }
  }
}

}  // namespace
}  // namespace ferrowin::cloud::events
