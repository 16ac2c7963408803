/*
 * Checks the date and time conversions against fixed strings, so a change in parsing, zone
 * resolution or printing shows up as a text difference. The window and wall cases go from text
 * through a parser and a zone step to a formatter, so a failure may come from any link of that
 * chain. The zone database must hold the zones named here, because offsets are read from it.
 */
#include <gtest/gtest.h>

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

TEST(EventsTime, WallsResolveLikeTheClient) {
  struct Case {
    const char* wall;
    const char* tz;
    const char* instant;
    const char* printed;
  } cases[] = {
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
  for (const auto& c : cases) {
    auto wall = parse_wall(c.wall);
    // ASSERT ends the test here, since the next line dereferences the optional.
    ASSERT_TRUE(wall) << c.wall;
    const Seconds t = wall_to_instant(*wall, zone(c.tz));
    EXPECT_EQ(format_instant(t), c.instant) << c.wall;
    // Going back to a wall need not return the input: 02:30 in the New York gap comes back as
    // 03:30, and short input gains its seconds.
    EXPECT_EQ(format_wall(instant_to_wall(t, zone(c.tz))), c.printed) << c.wall;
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
