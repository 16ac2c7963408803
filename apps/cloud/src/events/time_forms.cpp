/*
 * Converts between event text and time values, and between local walls and instants. Parsers are
 * strict: they check length, separators and digits before building a value and return nullopt on a
 * mismatch, going from date to wall to instant. Formatters split a time into calendar day and
 * clock first. Zone arithmetic rests on wall_to_instant, which start_of_day and make_window reuse
 * for local midnights.
 */
#include "events/time_forms.hpp"

#include <cstdio>

#include "core/zone_rules.hpp"

namespace ferrowin::cloud::events {
namespace {

// The range check comes first, so once this returns true the caller may index all n characters
// from pos.
bool digits(std::string_view s, std::size_t pos, std::size_t n) {
  if (pos + n > s.size()) return false;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

int number(std::string_view s, std::size_t pos, std::size_t n) {
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

// Parses "HH:MM" or "HH:MM:SS" at pos covering the rest of the text.
std::optional<std::chrono::seconds> parse_clock(std::string_view s, std::size_t pos) {
  // Needs pos <= s.size(), since the unsigned subtraction would wrap; parse_wall has made sure of
  // 11 characters by then.
  const std::size_t rest = s.size() - pos;
  if (rest != 5 && rest != 8) return std::nullopt;
  if (!digits(s, pos, 2) || s[pos + 2] != ':' || !digits(s, pos + 3, 2)) return std::nullopt;
  int h = number(s, pos, 2), m = number(s, pos + 3, 2), sec = 0;
  if (rest == 8) {
    if (s[pos + 5] != ':' || !digits(s, pos + 6, 2)) return std::nullopt;
    sec = number(s, pos + 6, 2);
  }
  if (h > 23 || m > 59 || sec > 59) return std::nullopt;
  return std::chrono::hours(h) + std::chrono::minutes(m) + std::chrono::seconds(sec);
}

}  // namespace

std::optional<date::year_month_day> parse_date(std::string_view s) {
  if (s.size() < 10 || !digits(s, 0, 4) || s[4] != '-' || !digits(s, 5, 2) || s[7] != '-' ||
      !digits(s, 8, 2)) {
    return std::nullopt;
  }
  if (s.size() != 10) return std::nullopt;
  date::year_month_day d{date::year{number(s, 0, 4)}, date::month(number(s, 5, 2)),
                         date::day(number(s, 8, 2))};
  // Digits alone let 2026-02-30 through; ok() refuses days the month doesn't have.
  if (!d.ok()) return std::nullopt;
  return d;
}

std::optional<LocalSeconds> parse_wall(std::string_view s) {
  if (s.size() < 11 || s[10] != 'T') return std::nullopt;
  auto d = parse_date(s.substr(0, 10));
  if (!d) return std::nullopt;
  auto clock = parse_clock(s, 11);
  if (!clock) return std::nullopt;
  return LocalSeconds{date::local_days{*d}.time_since_epoch()} + *clock;
}

std::optional<Seconds> parse_instant(std::string_view s) {
  if (s.empty() || s.back() != 'Z') return std::nullopt;
  s.remove_suffix(1);
  if (auto dot = s.find('.'); dot != std::string_view::npos && dot >= 19) {
    // A dot needs at least one digit after it: digits() accepts an empty run, so "09:00:00.Z" is
    // caught by the second test.
    if (!digits(s, dot + 1, s.size() - dot - 1) || dot + 1 == s.size()) return std::nullopt;
    s = s.substr(0, dot);
  }
  // Nineteen characters make the seconds compulsory here, though parse_wall alone would take
  // "HH:MM".
  if (s.size() != 19) return std::nullopt;
  auto wall = parse_wall(s);
  if (!wall) return std::nullopt;
  return Seconds{wall->time_since_epoch()};
}

const date::time_zone* find_zone(std::string_view name) {
  // Zone ids are short names made of letters, digits, "_", "+", "-" and "/"
  // separated segments; anything else (dots, blanks, empty segments) is refused
  // before the database is asked.
  if (name.empty() || name.size() > 64 || name.front() == '/' || name.back() == '/') {
    return nullptr;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '+' || c == '-' || c == '/';
    if (!ok) return nullptr;
    // Reading i + 1 stays in range because a name ending in "/" was refused above.
    if (c == '/' && name[i + 1] == '/') return nullptr;
  }
  try {
    return date::locate_zone(name);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The end is exclusive, so 9999-12-31T23:59:59 passes and the next second fails.
bool in_supported_years(Seconds t) {
  using date::year;
  static const Seconds first{date::sys_days{year{0} / 1 / 1}.time_since_epoch()};
  static const Seconds end{date::sys_days{year{10000} / 1 / 1}.time_since_epoch()};
  return t >= first && t < end;
}

bool in_supported_years(LocalSeconds t) {
  return in_supported_years(Seconds{t.time_since_epoch()});
}

std::string format_date(date::year_month_day d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return buf;
}

namespace {
struct Parts {
  date::year_month_day d;
  date::hh_mm_ss<std::chrono::seconds> t;
};
template <class TP>
Parts split(TP tp) {
  // floor rounds down rather than towards zero, so times before 1970 split properly: -1 second is
  // 1969-12-31 with 23:59:59 left over, not a negative clock.
  auto day = date::floor<date::days>(tp);
  return {date::year_month_day{day}, date::hh_mm_ss<std::chrono::seconds>{tp - day}};
}
}  // namespace

std::string format_wall(LocalSeconds t) {
  auto p = split(t);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%sT%02d:%02d:%02d", format_date(p.d).c_str(),
                static_cast<int>(p.t.hours().count()), static_cast<int>(p.t.minutes().count()),
                static_cast<int>(p.t.seconds().count()));
  return buf;
}

// An instant's count read as a wall gives the UTC clock, so format_wall's layout serves both.
std::string format_instant(Seconds t) {
  return format_wall(LocalSeconds{t.time_since_epoch()}) + "Z";
}

std::string compact_instant(Seconds t) {
  auto p = split(t);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(p.d.year()),
                static_cast<unsigned>(p.d.month()), static_cast<unsigned>(p.d.day()),
                static_cast<int>(p.t.hours().count()), static_cast<int>(p.t.minutes().count()),
                static_cast<int>(p.t.seconds().count()));
  return buf;
}

std::string compact_date(date::year_month_day d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return buf;
}

Seconds wall_to_instant(LocalSeconds wall, const date::time_zone& zone) {
  // For a unique wall `first` is its offset; in a gap it is the offset before the
  // jump (moving the wall forward by the gap); in a fold it is the earlier one.
  if (const auto t = zones::wall_by_closing_rule(zone, wall)) return *t;
  const auto info = zone.get_info(wall);
  // The offset is local minus UTC, hence the subtraction. New York's 2026-03-08T02:30 lies in a
  // gap: with the earlier -5 h it becomes 07:30Z, which reads back as 03:30.
  return Seconds{wall.time_since_epoch()} - info.first.offset;
}

LocalSeconds instant_to_wall(Seconds t, const date::time_zone& zone) {
  return LocalSeconds{(t + zones::offset_at(zone, t)).time_since_epoch()};
}

// Midnight needs no special case: Santiago's skipped 00:00 on 2026-09-06 moves on to 01:00 by the
// gap rule of wall_to_instant.
Seconds start_of_day(date::year_month_day d, const date::time_zone& zone) {
  return wall_to_instant(LocalSeconds{date::local_days{d}.time_since_epoch()}, zone);
}

// Adds days to the calendar date, not hours to the instant, so daylight changes inside the window
// count: seven New York days from 2026-03-02 run from 05:00Z to 04:00Z, 167 hours.
Window make_window(date::year_month_day start, int days, const date::time_zone& zone) {
  const date::year_month_day end{date::sys_days{start} + date::days{days}};
  return {start_of_day(start, zone), start_of_day(end, zone), start, end};
}

}  // namespace ferrowin::cloud::events
