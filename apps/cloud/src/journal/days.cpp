/*
 * Converts between request text, calendar dates and instants. A Day carries no zone; local_day and
 * day_start_ms take one to go from an instant to its date and from a date back to its first
 * instant. Text and zone names that cannot be used give an empty result instead of an exception.
 */
#include "journal/days.hpp"

#include <cctype>

#include "core/zone_rules.hpp"

namespace ferrowin::cloud::journal {

std::optional<Day> parse_day(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (std::isdigit(static_cast<unsigned char>(s[i])) == 0) return std::nullopt;
  }
  auto num = [&](std::size_t at, std::size_t len) {
    int v = 0;
    for (std::size_t i = at; i < at + len; ++i) v = v * 10 + (s[i] - '0');
    return v;
  };
  date::year_month_day ymd{date::year{num(0, 4)}, date::month{static_cast<unsigned>(num(5, 2))},
                           date::day{static_cast<unsigned>(num(8, 2))}};
  // Catches text of the right shape that names no real date, such as 2026-02-30.
  if (!ymd.ok()) return std::nullopt;
  return Day{ymd};
}

std::string format_day(Day d) { return date::format("%F", d); }

// c_encoding counts from Sunday as 0, so Sunday gives (0 + 6) % 7 = 6 and Monday (1 + 6) % 7 = 0.
int weekday_index(Day d) { return static_cast<int>((date::weekday{d}.c_encoding() + 6) % 7); }

const date::time_zone* find_zone(std::string_view name) {
  if (name.empty() || name.size() > 64) return nullptr;
  try {
    // locate_zone throws for an unknown name.
    return date::locate_zone(name);
  } catch (const std::exception&) {
    return nullptr;
  }
}

Day local_day(std::chrono::system_clock::time_point at, const date::time_zone& zone) {
  const auto t = date::floor<std::chrono::seconds>(at);
  const auto local = t + zones::offset_at(zone, t);
  return Day{date::floor<date::days>(local).time_since_epoch()};
}

std::int64_t day_start_ms(Day d, const date::time_zone& zone) {
  const date::local_seconds midnight{date::local_days{d.time_since_epoch()}};
  // When the closing rule gives no answer, the zone's own data decides, and a midnight that occurs
  // twice resolves to the earlier one.
  const auto at = zones::wall_by_closing_rule(zone, midnight)
                      .value_or(zone.to_sys(midnight, date::choose::earliest));
  return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

}  // namespace ferrowin::cloud::journal
