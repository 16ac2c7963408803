#include <gtest/gtest.h>

#include <cstddef>

#include "core/zone_rules.hpp"
#include "events/time_forms.hpp"

namespace ferrowin::cloud::events {
namespace {

// The id must be one find_zone accepts, since the pointer is dereferenced without a check.
const date::time_zone& zone(const char* name) { return *find_zone(name); }

// The text must be a real YYYY-MM-DD date, because the optional is dereferenced unchecked.
date::year_month_day ymd(const char* text) { return *parse_date(text); }

TEST(EventsTime, WindowFollowsTheZonesLocalDays) {
  struct Case {
    const char* start;
    int days;
    const char* tz;
    const char* begin;
    const char* end;
  } cases[] = {
      // New York springs forward on 8 March: the week is 167 hours long.
      {"2026-03-02", 7, "America/New_York", "2026-03-02T05:00:00Z", "2026-03-09T04:00:00Z"},
      {"2026-03-03", 1, "Europe/London", "2026-03-03T00:00:00Z", "2026-03-04T00:00:00Z"},
      {"2026-03-02", 1, "Asia/Tokyo", "2026-03-01T15:00:00Z", "2026-03-02T15:00:00Z"},
      // Santiago skips midnight on 6 September: the day starts at 01:00 local.
      {"2026-09-06", 1, "America/Santiago", "2026-09-06T04:00:00Z", "2026-09-07T03:00:00Z"},
      // London falls back on 25 October: a 25-hour day.
      {"2026-10-25", 1, "Europe/London", "2026-10-24T23:00:00Z", "2026-10-26T00:00:00Z"},
      {"2026-03-01", 42, "UTC", "2026-03-01T00:00:00Z", "2026-04-12T00:00:00Z"},
  };
  for (const auto& c : cases) {
    // Both ends are compared as UTC text. Tokyo is nine hours ahead, so its midnight on 2 March is
    // 15:00Z on 1 March.
    const Window w = make_window(ymd(c.start), c.days, zone(c.tz));
    EXPECT_EQ(format_instant(w.begin), c.begin) << c.start << " " << c.tz;
    EXPECT_EQ(format_instant(w.end), c.end) << c.start << " " << c.tz;
  }
}

// A wall in its zone, the instant it stands for, and the wall printed back.
struct WallCase {
  const char* wall;
  const char* tz;
  const char* instant;
  const char* printed;
};

template <std::size_t N>
void expect_walls(const WallCase (&cases)[N]) {
  for (const auto& c : cases) {
    auto wall = parse_wall(c.wall);
    ASSERT_TRUE(wall) << c.wall;
    const Seconds t = wall_to_instant(*wall, zone(c.tz));
    EXPECT_EQ(format_instant(t), c.instant) << c.wall << " " << c.tz;
    EXPECT_EQ(format_wall(instant_to_wall(t, zone(c.tz))), c.printed) << c.wall << " " << c.tz;
  }
}

TEST(EventsTime, WallsResolveLikeTheClient) {
  const WallCase cases[] = {
      {"2026-03-02T09:00", "America/New_York", "2026-03-02T14:00:00Z", "2026-03-02T09:00:00"},
      {"2026-03-09T09:00:00", "America/New_York", "2026-03-09T13:00:00Z", "2026-03-09T09:00:00"},
      {"2026-03-03T09:00", "Asia/Tokyo", "2026-03-03T00:00:00Z", "2026-03-03T09:00:00"},
      // A flight: leaves Tokyo at 17:00, lands in New York at 16:30 the same day.
      {"2026-03-05T17:00", "Asia/Tokyo", "2026-03-05T08:00:00Z", "2026-03-05T17:00:00"},
      {"2026-03-05T16:30", "America/New_York", "2026-03-05T21:30:00Z", "2026-03-05T16:30:00"},
      // In the spring gap the wall moves forward by the gap.
      {"2026-03-08T02:30", "America/New_York", "2026-03-08T07:30:00Z", "2026-03-08T03:30:00"},
      // In the autumn fold the earlier instant wins.
      {"2026-11-01T01:30", "America/New_York", "2026-11-01T05:30:00Z", "2026-11-01T01:30:00"},
  };
  expect_walls(cases);
}

// The zone files list changes up to 2037 only; later walls follow their closing rule.
TEST(EventsTime, WallsAfter2037FollowTheZonesDaylightRule) {
  const WallCase cases[] = {
      {"2040-07-02T10:00", "Europe/London", "2040-07-02T09:00:00Z", "2040-07-02T10:00:00"},
      {"2040-01-02T10:00", "Europe/London", "2040-01-02T10:00:00Z", "2040-01-02T10:00:00"},
      {"2040-07-02T09:30", "America/New_York", "2040-07-02T13:30:00Z", "2040-07-02T09:30:00"},
      {"2100-07-01T12:00", "Europe/London", "2100-07-01T11:00:00Z", "2100-07-01T12:00:00"},
      // Sydney's summer spans New Year; its last listed change is October 2037.
      {"2040-01-15T09:00", "Australia/Sydney", "2040-01-14T22:00:00Z", "2040-01-15T09:00:00"},
      {"2040-07-15T09:00", "Australia/Sydney", "2040-07-14T23:00:00Z", "2040-07-15T09:00:00"},
      {"2040-03-03T09:00", "Asia/Tokyo", "2040-03-03T00:00:00Z", "2040-03-03T09:00:00"},
      // London springs forward on 25 March 2040: the gap moves the wall on.
      {"2040-03-25T01:30", "Europe/London", "2040-03-25T01:30:00Z", "2040-03-25T02:30:00"},
      // New York falls back on 4 November 2040: the earlier instant wins.
      {"2040-11-04T01:30", "America/New_York", "2040-11-04T05:30:00Z", "2040-11-04T01:30:00"},
      // Santiago's change is at 24:00 on the first Saturday of September.
      {"2040-09-02T00:30", "America/Santiago", "2040-09-02T04:30:00Z", "2040-09-02T01:30:00"},
      {"2040-09-01T23:30", "America/Santiago", "2040-09-02T03:30:00Z", "2040-09-01T23:30:00"},
  };
  expect_walls(cases);
  const Window w = make_window(ymd("2040-03-25"), 1, zone("Europe/London"));
  EXPECT_EQ(format_instant(w.end), "2040-03-25T23:00:00Z");
}

// Each closing rule, read by our parser, gives the offsets the file itself lists
// for its last two years: the parser and the change arithmetic agree with zic.
TEST(EventsTime, ClosingRulesAgreeWithTheListedYears) {
  int checked = 0;
  for (const auto& z : date::get_tzdb().zones) {
    const zones::PosixRule* rule = zones::closing_rule(z);
    if (rule == nullptr) continue;
    const Seconds last = z.get_info(date::sys_days{date::year{9999} / 1 / 1}).begin;
    const date::year y = date::year_month_day{date::floor<date::days>(last)}.year();
    if (y != date::year{2037}) continue;  // a zone with changes listed further out
    ++checked;
    for (Seconds t{date::sys_days{date::year{2036} / 1 / 1}};
         t < Seconds{date::sys_days{date::year{2038} / 1 / 1}}; t += std::chrono::hours{3}) {
      ASSERT_EQ(rule->offset_at(t), z.get_info(t).offset) << z.name() << " " << format_instant(t);
    }
  }
  EXPECT_GT(checked, 50);
}

TEST(EventsTime, ReadsPosixRules) {
  using std::chrono::hours;
  const auto at = [](const char* instant) { return *parse_instant(instant); };
  struct Case {
    const char* rule;
    const char* instant;
    std::chrono::seconds offset;
  } cases[] = {
      {"JST-9", "2040-07-01T00:00:00Z", hours{9}},
      {"<+0545>-5:45", "2040-07-01T00:00:00Z", std::chrono::minutes{5 * 60 + 45}},
      {"EST5EDT,M3.2.0,M11.1.0", "2040-03-11T06:59:59Z", hours{-5}},
      {"EST5EDT,M3.2.0,M11.1.0", "2040-03-11T07:00:00Z", hours{-4}},
      // Nuuk: the change is at -01:00, on the evening before the last Sunday.
      {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", "2040-03-25T00:59:59Z", hours{-2}},
      {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", "2040-03-25T01:00:00Z", hours{-1}},
      // Julian day 60 is 1 March even in a leap year; day 59 (0-based) is 29 February.
      {"AAA0BBB,J60/0,J300/0", "2040-03-01T00:00:00Z", hours{1}},
      {"AAA0BBB,J60/0,J300/0", "2040-02-29T23:59:59Z", hours{0}},
      {"AAA0BBB,59/0,300/0", "2040-02-29T00:00:00Z", hours{1}},
  };
  for (const auto& c : cases) {
    auto rule = zones::PosixRule::parse(c.rule);
    ASSERT_TRUE(rule) << c.rule;
    EXPECT_EQ(rule->offset_at(at(c.instant)), c.offset) << c.rule << " at " << c.instant;
  }
  for (const char* bad : {"", "E5", "EST", "EST5EDT,M3.2.0", "EST5EDT,M13.2.0,M11.1.0",
                          "EST5EDT,M3.6.0,M11.1.0", "<+03-3", "EST5EDT,M3.2.0,M11.1.0 extra"}) {
    EXPECT_FALSE(zones::PosixRule::parse(bad)) << bad;
  }
}

TEST(EventsTime, RefusesMalformedText) {
  // 2026-02-30 and 2026-13-01 have the right shape and fail only the calendar check; a trailing
  // blank or T fails on length.
  for (const char* bad : {"", "2026-3-2", "2026-02-30", "2026-13-01", "2026-03-02 ", "02/03/2026",
                          "2026-03-02T", "abcd-ef-gh"}) {
    EXPECT_FALSE(parse_date(bad)) << bad;
  }
  for (const char* bad :
       {"2026-03-02", "2026-03-02T24:00", "2026-03-02T09:60", "2026-03-02T09:00:00Z",
        "2026-03-02 09:00", "2026-03-02T9:00", "2026-03-02T09:00:0"}) {
    EXPECT_FALSE(parse_wall(bad)) << bad;
  }
  EXPECT_TRUE(parse_instant("2026-03-02T09:00:00.250Z"));
  // An instant must end in Z, so a numeric offset is refused rather than converted.
  EXPECT_FALSE(parse_instant("2026-03-02T09:00:00+09:00"));
}

TEST(EventsTime, ZoneIdsAreCheckedBeforeLookup) {
  for (const char* good :
       {"America/New_York", "Asia/Tokyo", "UTC", "Etc/GMT+5", "America/Argentina/Buenos_Aires"}) {
    EXPECT_NE(find_zone(good), nullptr) << good;
  }
  // Mars/Base has a valid shape and is refused by the database lookup; the other entries fail the
  // checks made before it.
  for (const char* bad :
       {"", "Mars/Base", "../../etc/passwd", "America//New_York", "America/New_York ",
        "/etc/localtime", "America/New_York'; --", "Europe/../Asia/Tokyo"}) {
    EXPECT_EQ(find_zone(bad), nullptr) << bad;
  }
}

TEST(EventsTime, PrintsWholeSecondsAndCompactForms) {
  // The .999 is dropped, not rounded up, so the seconds stay at 00.
  const Seconds t = *parse_instant("2026-03-09T13:00:00.999Z");
  EXPECT_EQ(format_instant(t), "2026-03-09T13:00:00Z");
  EXPECT_EQ(compact_instant(t), "20260309T130000Z");
  EXPECT_EQ(compact_date(ymd("2026-03-04")), "20260304");
}

}  // namespace
}  // namespace ferrowin::cloud::events
