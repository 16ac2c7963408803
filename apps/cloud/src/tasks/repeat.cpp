/*
 * Reads repeat rules written as NAME=VALUE parts and works out the day a repeating task falls due
 * next. Text is split into upper-case parts, the parts become a checked Rule or a sentence saying
 * what is wrong, and next_due tries the days after the current due date one by one against that
 * Rule. rule_problem runs the same reading for its message alone, so both agree on which rules can
 * be read. Nothing is kept between calls.
 */
#include "tasks/repeat.hpp"

#include <date/date.h>

#include <charconv>
#include <map>
#include <variant>
#include <vector>

#include "core/text.hpp"

namespace ferrowin::cloud::tasks {
namespace {

using Parts = std::map<std::string, std::string>;

// Keeps empty pieces and returns at least one: "MO,,FR" gives three, the middle one empty. Callers
// decide what an empty piece means.
std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out;
  while (true) {
    auto at = s.find(sep);
    out.emplace_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + 1);
  }
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (auto& ch : out) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return out;
}

std::optional<int> to_int(std::string_view s) {
  int v = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  // The whole text must be the number: "12a" stops early, an overflow sets ec, and both give
  // nothing.
  if (ec != std::errc() || p != end || s.empty()) return std::nullopt;
  return v;
}

// Accepts an optional RRULE: prefix in any letter case and skips empty pieces, so a trailing
// semicolon does no harm. Names and values are put in upper case, which lets the later comparisons
// be exact. When a name appears twice, the last one counts.
std::optional<Parts> parse(std::string_view rule) {
  std::string body = text::trim(rule);
  if (upper(body.substr(0, 6)) == "RRULE:") body.erase(0, 6);
  Parts parts;
  for (const auto& piece : split(body, ';')) {
    if (piece.empty()) continue;
    auto eq = piece.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == piece.size()) return std::nullopt;
    parts[upper(piece.substr(0, eq))] = upper(piece.substr(eq + 1));
  }
  return parts;
}

const char* const kCodes[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

std::optional<date::year_month_day> read_date(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  auto y = to_int(s.substr(0, 4));
  auto m = to_int(s.substr(5, 2));
  auto d = to_int(s.substr(8, 2));
  if (!y || !m || !d) return std::nullopt;
  // The date type can hold a day that does not exist, such as 2026-02-30, so ok() has to be asked
  // before the value is used.
  date::year_month_day ymd{date::year(*y), date::month(static_cast<unsigned>(*m)),
                           date::day(static_cast<unsigned>(*d))};
  if (!ymd.ok()) return std::nullopt;
  return ymd;
}

// BYDAY entry: optional signed ordinal, then a weekday code.
struct ByDay {
  // 2 means the second such weekday of the month, -1 the last one, and 0 that no ordinal was
  // given.
  int nth = 0;
  // Counts from Sunday as 0, matching both the order of kCodes and c_encoding().
  unsigned weekday = 0;
};

std::optional<ByDay> read_byday(const std::string& entry) {
  if (entry.size() < 2) return std::nullopt;
  std::string code = entry.substr(entry.size() - 2);
  ByDay out;
  bool found = false;
  for (unsigned i = 0; i < 7; ++i) {
    if (code == kCodes[i]) {
      out.weekday = i;
      found = true;
    }
  }
  if (!found) return std::nullopt;
  // What stands before the code: "-1FR" leaves -1 and "+2TU" leaves 2 once the plus is removed,
  // which from_chars would not accept.
  std::string ord = entry.substr(0, entry.size() - 2);
  if (!ord.empty()) {
    if (ord.front() == '+') ord.erase(0, 1);
    auto n = to_int(ord);
    if (!n || *n == 0 || *n < -5 || *n > 5) return std::nullopt;
    out.nth = *n;
  }
  return out;
}

struct Rule {
  std::string freq;
  int interval = 1;
  std::vector<ByDay> by_day;
  std::vector<int> by_month_day;
  std::optional<date::year_month_day> until;
};

// Gives either a Rule whose values are all in range or the sentence for the caller. The interval
// is at least 1, which matches() needs because it divides by it.
std::variant<Rule, std::string> read_rule(std::string_view text_rule) {
  auto parts = parse(text_rule);
  if (!parts) return std::string("The repeat rule is not a list of NAME=VALUE parts.");
  Rule r;
  auto freq = parts->find("FREQ");
  if (freq == parts->end()) return std::string("The repeat rule has no FREQ.");
  r.freq = freq->second;
  if (r.freq != "DAILY" && r.freq != "WEEKLY" && r.freq != "MONTHLY" && r.freq != "YEARLY") {
    return std::string("The repeat rule must repeat daily, weekly, monthly or yearly.");
  }
  for (const auto& [name, value] : *parts) {
    // WKST and COUNT are accepted but have no effect on the days found.
    if (name == "FREQ" || name == "WKST" || name == "COUNT") continue;
    if (name == "INTERVAL") {
      auto n = to_int(value);
      if (!n || *n < 1 || *n > 999) return std::string("INTERVAL must be a number from 1 to 999.");
      r.interval = *n;
    } else if (name == "BYDAY") {
      for (const auto& e : split(value, ',')) {
        auto b = read_byday(e);
        if (!b) return std::string("BYDAY must list weekday codes such as MO or 2TU.");
        r.by_day.push_back(*b);
      }
    } else if (name == "BYMONTHDAY") {
      for (const auto& e : split(value, ',')) {
        auto n = to_int(e);
        if (!n || *n < 1 || *n > 31) return std::string("BYMONTHDAY must list days from 1 to 31.");
        r.by_month_day.push_back(*n);
      }
    } else if (name == "UNTIL") {
      // Only the first eight characters count: 20261231T235959Z becomes 2026-12-31 and the time is
      // dropped.
      std::string d = value.substr(0, 8);
      if (d.size() == 8) d = d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2);
      r.until = read_date(d);
      if (!r.until) return std::string("UNTIL must be a date.");
    } else {
      return "The repeat rule part " + name + " is not supported.";
    }
  }
  return r;
}

unsigned weekday_of(date::sys_days d) { return date::weekday(d).c_encoding(); }

// Tells whether the rule falls on day, counting intervals from start. start is the current due
// date, so each call to next_due counts afresh from there.
bool matches(const Rule& r, date::sys_days start, date::sys_days day) {
  const date::year_month_day s{start};
  const date::year_month_day d{day};
  if (r.freq == "DAILY") return (day - start).count() % r.interval == 0;
  if (r.freq == "WEEKLY") {
    bool on = false;
    if (r.by_day.empty()) {
      on = weekday_of(day) == weekday_of(start);
    } else {
      for (const auto& b : r.by_day) on = on || (b.nth == 0 && b.weekday == weekday_of(day));
    }
    if (!on) return false;
    // Weeks are counted from their Mondays. With INTERVAL=2, BYDAY=MO,TH and a start on Thursday
    // 2026-03-05, Monday 9 March is one week on and fails, while Monday 16 March is two weeks on
    // and matches.
    auto monday = [](date::sys_days x) { return x - (date::weekday(x) - date::Monday); };
    return ((monday(day) - monday(start)).count() / 7) % r.interval == 0;
  }
  const int months = (static_cast<int>(d.year()) - static_cast<int>(s.year())) * 12 +
                     (static_cast<int>(static_cast<unsigned>(d.month())) -
                      static_cast<int>(static_cast<unsigned>(s.month())));
  if (r.freq == "MONTHLY") {
    if (months % r.interval != 0) return false;
    const int dom = static_cast<int>(static_cast<unsigned>(d.day()));
    // BYMONTHDAY decides alone when it is given; BYDAY is looked at only without it.
    if (!r.by_month_day.empty()) {
      for (int m : r.by_month_day) {
        if (m == dom) return true;
      }
      return false;
    }
    if (!r.by_day.empty()) {
      const auto last = static_cast<int>(static_cast<unsigned>(
          date::year_month_day_last(d.year(), date::month_day_last(d.month())).day()));
      for (const auto& b : r.by_day) {
        if (b.weekday != weekday_of(day)) continue;
        // Counts from the front for a positive ordinal, else from the end. The 13th gives (13 + 6)
        // / 7 = 2, the second of its weekday. In a month of 31 days the 25th gives -(6 / 7 + 1) =
        // -1, the last, and the 24th gives -2.
        const int nth = b.nth > 0 ? (dom + 6) / 7 : -((last - dom) / 7 + 1);
        if (b.nth == 0 || b.nth == nth) return true;
      }
      return false;
    }
    // With neither list the day of the month is kept and months without it are passed over: from
    // 2026-01-31 the next match is 2026-03-31.
    return d.day() == s.day();
  }
  // YEARLY
  return d.month() == s.month() && d.day() == s.day() && (months / 12) % r.interval == 0;
}

}  // namespace

bool valid_date(std::string_view text) { return read_date(text).has_value(); }

// Nothing means that the rule can be read. The length is checked in bytes, before any parsing.
std::optional<std::string> rule_problem(std::string_view rule) {
  if (rule.size() > 500) return std::string("The repeat rule is too long.");
  auto r = read_rule(rule);
  if (auto* why = std::get_if<std::string>(&r)) return *why;
  return std::nullopt;
}

// due may be a date or an instant, as only its first ten characters are read, and the result is a
// date without a time. Nothing comes back for an unreadable rule or date, or when no day matches.
std::optional<std::string> next_due(std::string_view rule, std::string_view due) {
  auto parsed = read_rule(rule);
  auto start_ymd = read_date(due.substr(0, 10));
  if (!std::holds_alternative<Rule>(parsed) || !start_ymd) return std::nullopt;
  const Rule& r = std::get<Rule>(parsed);
  const date::sys_days start{*start_ymd};
  // Starts at 1 so that the due date itself is not returned, and gives up after 731 days, which
  // also bounds the work for a rule that never matches.
  for (int i = 1; i <= 731; ++i) {
    const date::sys_days day = start + date::days(i);
    // UNTIL is inclusive: a match on that very day still counts.
    if (r.until && day > date::sys_days(*r.until)) return std::nullopt;
    if (matches(r, start, day)) return date::format("%F", day);
  }
  return std::nullopt;
}

}  // namespace ferrowin::cloud::tasks
