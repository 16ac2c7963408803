#pragma once
// Calendar dates and zones as the journal reads them from requests.
#include <date/date.h>
#include <date/tz.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ferrowin::cloud::journal {

using Day = date::sys_days;

// Strict "YYYY-MM-DD" naming a real date.
std::optional<Day> parse_day(std::string_view text);
std::string format_day(Day d);
// 0 = Monday … 6 = Sunday.
int weekday_index(Day d);
// An IANA zone known to the system's database, or nullptr.
const date::time_zone* find_zone(std::string_view name);
// The calendar date of an instant in a zone.
Day local_day(std::chrono::system_clock::time_point at, const date::time_zone& zone);
// The first instant of a local day in milliseconds (01:00 where midnight is skipped).
std::int64_t day_start_ms(Day d, const date::time_zone& zone);

}  // namespace ferrowin::cloud::journal
