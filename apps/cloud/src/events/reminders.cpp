/*
 * Checks reminder lists arriving as JSON, writes them back as text and works out when a reminder
 * alerts. Payloads and stored texts both pass through parse_reminders, so what reminders_text
 * writes has to stay within what that function accepts. One list may mix timed and all-day items
 * as far as parsing goes; reminder_kind_mismatch is the separate check against the kind of event.
 */
#include "events/reminders.hpp"

#include <algorithm>

namespace ferrowin::cloud::events {
namespace {

using nlohmann::json;

// Needs exactly two digits on each side of the colon: "09:30" gives 9 * 60 + 30 = 570, while
// "9:30" is refused for its length. The largest result is 1439, for "23:59".
std::optional<int> parse_clock(const std::string& text) {
  if (text.size() != 5 || text[2] != ':') return std::nullopt;
  for (int i : {0, 1, 3, 4}) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  const int h = (text[0] - '0') * 10 + (text[1] - '0');
  const int m = (text[3] - '0') * 10 + (text[4] - '0');
  if (h > 23 || m > 59) return std::nullopt;
  return h * 60 + m;
}

// A JSON float such as 10.0 is refused even though its value is whole. An unsigned value too large
// for int64 turns negative in the conversion and fails the range check, which also makes the cast
// to int lossless.
std::optional<int> whole_number(const json& v, int max) {
  if (!v.is_number_integer() && !v.is_number_unsigned()) return std::nullopt;
  const auto n = v.get<std::int64_t>();
  if (n < 0 || n > max) return std::nullopt;
  return static_cast<int>(n);
}

// Fields that do not belong to a reminder's kind keep their default of 0, so comparing all four is
// right for both kinds.
bool same(const Reminder& a, const Reminder& b) {
  return a.all_day == b.all_day && a.minutes_before == b.minutes_before &&
         a.days_before == b.days_before && a.at_minutes == b.at_minutes;
}

}  // namespace

Result<std::vector<Reminder>> parse_reminders(const json& list, std::string_view what) {
  const std::string name(what);
  if (!list.is_array()) return bad_request(name + " must be a list.");
  // Counted before duplicates are dropped, so six copies of one reminder are refused. The limits
  // are spelled out in the messages here and below, and must change together with the constants.
  if (list.size() > static_cast<std::size_t>(kMaxReminders)) {
    return bad_request(name + " can hold at most 5 reminders.");
  }
  std::vector<Reminder> out;
  for (const json& item : list) {
    Reminder r;
    // The size test refuses an item with an extra key instead of ignoring that key.
    if (item.is_object() && item.size() == 1 && item.contains("minutesBefore")) {
      auto n = whole_number(item["minutesBefore"], kMaxMinutesBefore);
      if (!n) {
        return bad_request("A reminder's minutes before must be a whole number from 0 to 10080.");
      }
      r.minutes_before = *n;
    } else if (item.is_object() && item.size() == 2 && item.contains("daysBefore") &&
               item.contains("at")) {
      auto d = whole_number(item["daysBefore"], kMaxDaysBefore);
      if (!d) return bad_request("A reminder's days before must be a whole number from 0 to 7.");
      auto at = item["at"].is_string() ? parse_clock(item["at"].get<std::string>()) : std::nullopt;
      if (!at) return bad_request("A reminder's time must read HH:MM.");
      r.all_day = true;
      r.days_before = *d;
      r.at_minutes = *at;
    } else {
      return bad_request("Each reminder is either { minutesBefore } or { daysBefore, at }.");
    }
    // The first of several equal reminders keeps its place and later ones are skipped without an
    // error.
    if (std::none_of(out.begin(), out.end(), [&](const Reminder& o) { return same(o, r); })) {
      out.push_back(r);
    }
  }
  return out;
}

std::string reminders_text(const std::vector<Reminder>& list) {
  json out = json::array();
  for (const Reminder& r : list) {
    if (r.all_day) {
      // Pads to two digits, as parse_clock requires: 570 is written as "09:30".
      const auto two = [](int n) { return std::string{char('0' + n / 10), char('0' + n % 10)}; };
      out.push_back({{"at", two(r.at_minutes / 60) + ":" + two(r.at_minutes % 60)},
                     {"daysBefore", r.days_before}});
    } else {
      out.push_back({{"minutesBefore", r.minutes_before}});
    }
  }
  return out.dump();
}

std::vector<Reminder> reminders_from_text(std::string_view text) {
  // The false argument turns off exceptions, so malformed text comes back as a discarded value.
  auto parsed = json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return {};
  auto list = parse_reminders(parsed, "Reminders");
  // One item that fails the checks empties the whole list, not just that item.
  return list.ok() ? list.value() : std::vector<Reminder>{};
}

// An empty list fits both kinds of event.
std::optional<std::string> reminder_kind_mismatch(const std::vector<Reminder>& list, bool all_day) {
  for (const Reminder& r : list) {
    if (r.all_day == all_day) continue;
    return all_day ? "An all-day event is reminded some days before at a time of day."
                   : "A timed event is reminded some minutes before its start.";
  }
  return std::nullopt;
}

// Gives nullopt when the start that the reminder's kind needs is absent.
std::optional<Seconds> alert_instant(const Reminder& r, const std::optional<Seconds>& start_utc,
                                     const std::optional<date::year_month_day>& first_day,
                                     const date::time_zone& zone) {
  if (!r.all_day) {
    if (!start_utc) return std::nullopt;
    return *start_utc - std::chrono::minutes(r.minutes_before);
  }
  if (!first_day) return std::nullopt;
  // Days are subtracted on the local calendar, before the zone is applied, so a clock change in
  // between does not shift the time of day. With first day 2026-03-10, one day before and 540
  // minutes, the wall is 2026-03-09 09:00.
  const auto day = date::local_days{*first_day} - date::days(r.days_before);
  return wall_to_instant(LocalSeconds{day} + std::chrono::minutes(r.at_minutes), zone);
}

}  // namespace ferrowin::cloud::events
