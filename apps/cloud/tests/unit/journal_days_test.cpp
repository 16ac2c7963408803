#include <gtest/gtest.h>

#include <sstream>

#include "journal/days.hpp"

namespace ferrowin::cloud::journal {
namespace {

std::chrono::system_clock::time_point at(const char* utc) {
  std::istringstream in(utc);
  date::sys_seconds t;
  in >> date::parse("%FT%TZ", t);
  return t;
}

std::string utc_of_ms(std::int64_t ms) {
  return date::format("%FT%TZ", date::sys_seconds{std::chrono::seconds{ms / 1000}});
}

// A journal day is the zone's local day, in summer as in winter, also after
// 2037, where the zone files leave the changes to their closing rule.
TEST(JournalDays, FollowTheZonesLocalDays) {
  struct Case {
    const char* instant;
    const char* tz;
    const char* day;
    const char* day_start;
  } cases[] = {
      {"2026-07-01T23:30:00Z", "Europe/London", "2026-07-02", "2026-07-01T23:00:00Z"},
      {"2026-01-01T23:30:00Z", "Europe/London", "2026-01-01", "2026-01-01T00:00:00Z"},
      {"2040-07-01T23:30:00Z", "Europe/London", "2040-07-02", "2040-07-01T23:00:00Z"},
      {"2040-07-02T03:30:00Z", "America/New_York", "2040-07-01", "2040-07-01T04:00:00Z"},
      {"2040-01-15T13:30:00Z", "Australia/Sydney", "2040-01-16", "2040-01-15T13:00:00Z"},
      // Santiago skips midnight on 2 September 2040: the day starts at 01:00.
      {"2040-09-02T04:30:00Z", "America/Santiago", "2040-09-02", "2040-09-02T04:00:00Z"},
  };
  for (const auto& c : cases) {
    const date::time_zone* zone = find_zone(c.tz);
    ASSERT_NE(zone, nullptr) << c.tz;
    const Day day = local_day(at(c.instant), *zone);
    EXPECT_EQ(format_day(day), c.day) << c.instant << " " << c.tz;
    EXPECT_EQ(utc_of_ms(day_start_ms(day, *zone)), c.day_start) << c.instant << " " << c.tz;
  }
}

}  // namespace
}  // namespace ferrowin::cloud::journal
