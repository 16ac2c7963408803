#include "core/zone_rules.hpp"

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>

namespace ferrowin::cloud::zones {
namespace {

using std::chrono::seconds;
using std::chrono::sys_seconds;

// Reads the parts of a rule from the front of `s`, consuming what it takes.
struct Reader {
  std::string_view s;

  bool eat(char c) {
    if (s.empty() || s.front() != c) return false;
    s.remove_prefix(1);
    return true;
  }
  std::optional<int> number(int max_digits) {
    int v = 0, n = 0;
    while (n < max_digits && !s.empty() && s.front() >= '0' && s.front() <= '9') {
      v = v * 10 + (s.front() - '0');
      s.remove_prefix(1);
      ++n;
    }
    if (n == 0) return std::nullopt;
    return v;
  }
  // An abbreviation: three or more letters, or anything but '>' inside <...>.
  bool name() {
    if (eat('<')) {
      const auto close = s.find('>');
      if (close == std::string_view::npos || close < 3) return false;
      s.remove_prefix(close + 1);
      return true;
    }
    std::size_t n = 0;
    while (n < s.size() && ((s[n] >= 'A' && s[n] <= 'Z') || (s[n] >= 'a' && s[n] <= 'z'))) ++n;
    if (n < 3) return false;
    s.remove_prefix(n);
    return true;
  }
  // [+-]hh[:mm[:ss]], hours up to 167 (the RFC 8536 extension of change times).
  std::optional<seconds> clock() {
    const bool negative = eat('-');
    if (!negative) eat('+');
    auto h = number(3);
    if (!h || *h > 167) return std::nullopt;
    int m = 0, sec = 0;
    if (eat(':')) {
      auto v = number(2);
      if (!v || *v > 59) return std::nullopt;
      m = *v;
      if (eat(':')) {
        auto w = number(2);
        if (!w || *w > 59) return std::nullopt;
        sec = *w;
      }
    }
    const seconds total{*h * 3600 + m * 60 + sec};
    return negative ? -total : total;
  }
  std::optional<PosixRule::Day> day() {
    PosixRule::Day d;
    if (eat('M')) {
      auto m = number(2);
      if (!m || *m < 1 || *m > 12 || !eat('.')) return std::nullopt;
      auto w = number(1);
      if (!w || *w < 1 || *w > 5 || !eat('.')) return std::nullopt;
      auto wd = number(1);
      if (!wd || *wd > 6) return std::nullopt;
      d.month = *m;
      d.week = *w;
      d.weekday = *wd;
    } else if (eat('J')) {
      auto n = number(3);
      if (!n || *n < 1 || *n > 365) return std::nullopt;
      d.kind = PosixRule::Day::Kind::kJulianNoLeap;
      d.number = *n;
    } else {
      auto n = number(3);
      if (!n || *n > 365) return std::nullopt;
      d.kind = PosixRule::Day::Kind::kZeroBased;
      d.number = *n;
    }
    if (eat('/')) {
      auto t = clock();
      if (!t) return std::nullopt;
      d.time = *t;
    }
    return d;
  }
};

// The local midnight, counted as UTC days, of a rule's day in `y`.
date::sys_days day_in(const PosixRule::Day& d, date::year y) {
  using namespace date;
  switch (d.kind) {
    case PosixRule::Day::Kind::kJulianNoLeap: {
      // 1..365, 29 February never counted.
      const int extra = (y.is_leap() && d.number >= 60) ? 1 : 0;
      return sys_days{y / January / 1} + days{d.number - 1 + extra};
    }
    case PosixRule::Day::Kind::kZeroBased:
      return sys_days{y / January / 1} + days{d.number};
    case PosixRule::Day::Kind::kMonthWeekDay:
      break;
  }
  const month m{static_cast<unsigned>(d.month)};
  const weekday wd{static_cast<unsigned>(d.weekday)};
  if (d.week == 5) return sys_days{year_month_weekday_last{y, m, weekday_last{wd}}};
  return sys_days{year_month_weekday{y, m, weekday_indexed{wd, static_cast<unsigned>(d.week)}}};
}

// The text after the last change a zone file lists: its closing rule, or empty.
std::string closing_rule_text(const std::string& zone_name) {
  std::ifstream in("/usr/share/zoneinfo/" + zone_name, std::ios::binary);
  if (!in) return {};
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Version 2 and later end with "\n<rule>\n".
  if (data.size() < 6 || data.compare(0, 4, "TZif") != 0 || data[4] < '2' || data.back() != '\n') {
    return {};
  }
  const auto open = data.rfind('\n', data.size() - 2);
  if (open == std::string::npos) return {};
  return data.substr(open + 1, data.size() - open - 2);
}

struct Closing {
  sys_seconds from;  // the first instant the rule answers for
  PosixRule rule;
};

struct ClosingRules {
  std::unordered_map<std::string, Closing> by_zone;
  sys_seconds earliest = sys_seconds::max();  // no rule answers before this
};

// Every zone whose file ends on a rule with daylight time, read once: the
// files do not change while the service runs.
const ClosingRules& closing_rules() {
  static const ClosingRules table = [] {
    ClosingRules all;
    auto& rules = all.by_zone;
    for (const auto& zone : date::get_tzdb().zones) {
      const std::string text = closing_rule_text(zone.name());
      if (text.find(',') == std::string::npos) continue;  // no daylight time
      auto rule = PosixRule::parse(text);
      if (!rule) continue;
      // From the first of January after the last listed change: up to there the
      // file and its rule agree, and no change falls on New Year.
      const auto last = zone.get_info(date::sys_days{date::year{9999} / 1 / 1}).begin;
      const date::year y = date::year_month_day{date::floor<date::days>(last)}.year();
      const sys_seconds from{date::sys_days{(y + date::years{1}) / 1 / 1}};
      rules.emplace(zone.name(), Closing{from, *rule});
      if (from < all.earliest) all.earliest = from;
    }
    return all;
  }();
  return table;
}

const Closing* closing_for(const date::time_zone& zone, sys_seconds t) {
  const auto& rules = closing_rules();
  if (t < rules.earliest) return nullptr;  // the common case, without a lookup
  const auto it = rules.by_zone.find(zone.name());
  if (it == rules.by_zone.end() || t < it->second.from) return nullptr;
  return &it->second;
}

}  // namespace

std::optional<PosixRule> PosixRule::parse(std::string_view text) {
  Reader r{text};
  PosixRule rule;
  if (!r.name()) return std::nullopt;
  auto std_clock = r.clock();
  if (!std_clock) return std::nullopt;
  // POSIX counts hours west of Greenwich: "EST5" is five hours behind UTC.
  rule.std_offset_ = -*std_clock;
  if (r.s.empty()) return rule;
  if (!r.name()) return std::nullopt;
  rule.dst_offset_ = rule.std_offset_ + seconds{3600};
  if (!r.s.empty() && r.s.front() != ',') {
    auto dst_clock = r.clock();
    if (!dst_clock) return std::nullopt;
    rule.dst_offset_ = -*dst_clock;
  }
  if (!r.eat(',')) return std::nullopt;
  auto start = r.day();
  if (!start || !r.eat(',')) return std::nullopt;
  auto end = r.day();
  if (!end || !r.s.empty()) return std::nullopt;
  rule.start_ = *start;
  rule.end_ = *end;
  return rule;
}

seconds PosixRule::offset_at(sys_seconds t) const {
  if (!dst_offset_) return std_offset_;
  // The changes of the years around t, in order; the last one at or before t wins.
  const auto y = date::year_month_day{date::floor<date::days>(t + std_offset_)}.year();
  struct Change {
    sys_seconds at;
    seconds offset;
  };
  std::array<Change, 6> changes{};
  std::size_t n = 0;
  for (int k = -1; k <= 1; ++k) {
    const date::year yk = y + date::years{k};
    // The start is given in standard time, the end in daylight time.
    changes[n++] = {sys_seconds{day_in(start_, yk)} + start_.time - std_offset_, *dst_offset_};
    changes[n++] = {sys_seconds{day_in(end_, yk)} + end_.time - *dst_offset_, std_offset_};
  }
  const Change* best = nullptr;
  for (const auto& c : changes) {
    if (c.at <= t && (best == nullptr || c.at > best->at)) best = &c;
  }
  return best != nullptr ? best->offset : std_offset_;
}

const PosixRule* closing_rule(const date::time_zone& zone) {
  const auto& rules = closing_rules().by_zone;
  const auto it = rules.find(zone.name());
  return it == rules.end() ? nullptr : &it->second.rule;
}

seconds offset_at(const date::time_zone& zone, sys_seconds t) {
  if (const Closing* c = closing_for(zone, t)) return c->rule.offset_at(t);
  return zone.get_info(t).offset;
}

std::optional<sys_seconds> wall_by_closing_rule(const date::time_zone& zone,
                                                date::local_seconds wall) {
  const sys_seconds as_utc{wall.time_since_epoch()};
  const Closing* c = closing_for(zone, as_utc - std::chrono::hours{24 + 26});
  if (c == nullptr) return std::nullopt;
  // Changes are months apart, so a day on either side lies clear of any: the
  // offsets then are the ones before and after a change near the wall.
  const seconds before = c->rule.offset_at(as_utc - std::chrono::hours{24});
  const seconds after = c->rule.offset_at(as_utc + std::chrono::hours{24});
  const bool before_fits = c->rule.offset_at(as_utc - before) == before;
  const bool after_fits = c->rule.offset_at(as_utc - after) == after;
  // In a fold both fit and the earlier instant wins; in a gap neither does,
  // and the offset before the jump moves the wall forward.
  return as_utc - (!before_fits && after_fits ? after : before);
}

}  // namespace ferrowin::cloud::zones
