/*
 * Turns an event id into the stored row, calendar and, for a repeating series, the single
 * occurrence it names. resolve first looks for a row with exactly that id, and otherwise splits it
 * into a series id and a time suffix. find_occurrence then replays the series' rule to confirm the
 * suffix, and a stored exception for that slot is attached. Each lookup that fails gives the same
 * unknown_event answer, including for an event in a calendar outside the user's list.
 */
#include "events/event_lookup.hpp"

#include <algorithm>
#include <cctype>

#include "events/time_forms.hpp"

namespace ferrowin::cloud::events {
namespace {

// Accepts 1 to 128 characters. The ranges are spelled out so the result does not depend on the
// locale, as std::isalnum would.
bool valid_id(std::string_view id) {
  if (id.empty() || id.size() > 128) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

}  // namespace

ApiError read_only() { return forbidden("read_only_calendar"); }
ApiError unknown_event() { return not_found("not_found"); }

std::string lower(std::string s) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  // Passing both end iterators makes strings of different length unequal instead of reading past
  // the shorter one.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

std::optional<CalendarInfo> find_calendar(const std::vector<CalendarInfo>& cals,
                                          std::string_view id) {
  for (const auto& c : cals) {
    if (c.id == id) return c;
  }
  return std::nullopt;
}

std::optional<Occurrence> find_occurrence(SeriesExpander& expander, const EventRow& series,
                                          std::string_view suffix) {
  std::optional<LocalSeconds> wanted_wall;
  std::optional<Seconds> wanted_instant;
  if (series.timing.all_day) {
    // An all-day suffix such as 20260302 becomes 2026-03-02 for parse_date.
    if (suffix.size() != 8) return std::nullopt;
    std::string d = std::string(suffix.substr(0, 4)) + "-" + std::string(suffix.substr(4, 2)) +
                    "-" + std::string(suffix.substr(6, 2));
    auto ymd = parse_date(d);
    if (!ymd) return std::nullopt;
    wanted_wall = LocalSeconds{date::local_days{*ymd}.time_since_epoch()};
  } else {
    // A timed suffix such as 20260302T090000Z becomes 2026-03-02T09:00:00Z.
    if (suffix.size() != 16 || suffix[8] != 'T' || suffix[15] != 'Z') return std::nullopt;
    std::string s = std::string(suffix.substr(0, 4)) + "-" + std::string(suffix.substr(4, 2)) +
                    "-" + std::string(suffix.substr(6, 2)) + "T" +
                    std::string(suffix.substr(9, 2)) + ":" + std::string(suffix.substr(11, 2)) +
                    ":" + std::string(suffix.substr(13, 2)) + "Z";
    wanted_instant = parse_instant(s);
    if (!wanted_instant) return std::nullopt;
  }
  std::optional<Occurrence> found;
  // Start a little before the wanted occurrence: its wall is within a day of its
  // instant read as UTC.
  const LocalSeconds from =
      (wanted_wall ? *wanted_wall : LocalSeconds{wanted_instant->time_since_epoch()}) -
      date::days{2};
  expander.each(
      *series.rrule, series_first_wall(series), series.timing.all_day, series_zone(series),
      [&](const Occurrence& o) {
        // Returning false ends the expansion at the first occurrence at or past the wanted one. If
        // the rule skips that time, found stays empty.
        if (wanted_wall) {
          if (o.wall == *wanted_wall) found = o;
          return o.wall < *wanted_wall;
        }
        if (o.instant == *wanted_instant) found = o;
        return o.instant < *wanted_instant;
      },
      from);
  return found;
}

Result<Target> resolve(const store::Database& db, SeriesExpander& expander,
                       std::string_view user_id, std::string_view id) {
  if (!valid_id(id)) return unknown_event();
  const auto cals = user_calendars(db, user_id);
  if (auto row = load_event(db, id)) {
    auto cal = find_calendar(cals, row->calendar_id);
    if (!cal) return unknown_event();
    return Target{std::move(*row), std::nullopt, kAllOccurrences, std::nullopt, *cal};
  }
  // Ids may contain underscores themselves, so the last one splits: a_b_20260302 gives series a_b
  // and suffix 20260302.
  const auto cut = id.rfind('_');
  if (cut == std::string_view::npos) return unknown_event();
  auto series = load_event(db, id.substr(0, cut));
  if (!series || !series->rrule) return unknown_event();
  auto cal = find_calendar(cals, series->calendar_id);
  if (!cal) return unknown_event();
  auto occ = find_occurrence(expander, *series, id.substr(cut + 1));
  if (!occ) return unknown_event();
  Target t{std::move(*series), occ, {}, std::nullopt, *cal};
  // Reads t.row because series has been moved from.
  t.occurrence = occurrence_key(t.row, *occ);
  // Exceptions match on the original start, so a moved occurrence keeps its id.
  for (auto& ex : load_exceptions(db, t.row.id)) {
    if (ex.original_start == t.occurrence) t.exception = std::move(ex);
  }
  if (t.exception && t.exception->cancelled) return unknown_event();
  return t;
}

}  // namespace ferrowin::cloud::events
