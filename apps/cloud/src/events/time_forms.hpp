#pragma once
// The text forms events travel in (dates, walls, instants, zone ids) and the
// arithmetic between them. Walls are resolved the way the client resolves them:
// a wall inside a gap moves forward, a wall inside a fold takes the earlier instant.
#include <date/date.h>
#include <date/tz.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace ferrowin::cloud::events {

using Seconds = std::chrono::sys_seconds;
using LocalSeconds = date::local_seconds;
using Days = date::sys_days;

// "YYYY-MM-DD", a real calendar date.
std::optional<date::year_month_day> parse_date(std::string_view text);
// "YYYY-MM-DDTHH:MM" or "YYYY-MM-DDTHH:MM:SS".
std::optional<LocalSeconds> parse_wall(std::string_view text);
// "YYYY-MM-DDTHH:MM:SSZ" (fractions are accepted and dropped).
std::optional<Seconds> parse_instant(std::string_view text);
// An IANA zone id known to the system's database, or nullptr.
const date::time_zone* find_zone(std::string_view name);

std::string format_date(date::year_month_day d);
std::string format_wall(LocalSeconds t);
std::string format_instant(Seconds t);
// Compact forms used in occurrence ids: "YYYYMMDDTHHMMSSZ" and "YYYYMMDD".
std::string compact_instant(Seconds t);
std::string compact_date(date::year_month_day d);

Seconds wall_to_instant(LocalSeconds wall, const date::time_zone& zone);
LocalSeconds instant_to_wall(Seconds t, const date::time_zone& zone);
// The first instant of a local day (01:00 on a day whose midnight is skipped).
Seconds start_of_day(date::year_month_day d, const date::time_zone& zone);

// The half-open window [begin, end) of `days` local days from `start` in a zone,
// with the dates it spans for all-day comparisons.
struct Window {
  Seconds begin;
  Seconds end;
  date::year_month_day first_day;
  date::year_month_day end_day;  // exclusive
};
Window make_window(date::year_month_day start, int days, const date::time_zone& zone);

inline std::int64_t epoch(Seconds t) { return t.time_since_epoch().count(); }

// Stored instants and walls have four-digit years; an instant outside
// 0000-01-01T00:00:00Z .. 9999-12-31T23:59:59Z has no text form to store.
bool in_supported_years(Seconds t);
bool in_supported_years(LocalSeconds t);

}  // namespace ferrowin::cloud::events
