// Text and calendar helpers of the phrase reader's rule tables.
#include <date/date.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "capture/parser_rules.hpp"

namespace ferrowin::cloud::capture::rules {

// The match counts positions from where the search began, so `offset` turns them into indexes of
// the whole string. Groups that took no part are kept as unmatched entries, so group numbers still
// agree with the pattern.
Hit hit_of(const std::smatch& m, std::size_t offset) {
  Hit h;
  for (const auto& g : m) h.groups.push_back({g.str(), g.matched});
  h.position = offset + static_cast<std::size_t>(m.position(0));
  h.length = static_cast<std::size_t>(m.length(0));
  return h;
}

// Overwrites with spaces rather than erasing, so the positions of earlier hits stay valid and the
// words on either side do not run together. `pos + len` must not pass the end of `s`.
void blank(std::string& s, std::size_t pos, std::size_t len) {
  std::fill(s.begin() + static_cast<std::ptrdiff_t>(pos),
            s.begin() + static_cast<std::ptrdiff_t>(pos + len), ' ');
}

std::optional<Hit> find(const std::string& s, const std::regex& re, std::size_t from) {
  std::smatch m;
  auto begin = s.cbegin() + static_cast<std::ptrdiff_t>(from);
  // Past the start, the regex is told that a character precedes `begin`, so that `\b` judges the
  // real neighbour instead of treating `from` as the start of the text.
  auto flags =
      from == 0 ? std::regex_constants::match_default : std::regex_constants::match_prev_avail;
  if (!std::regex_search(begin, s.cend(), m, re, flags)) return std::nullopt;
  return hit_of(m, from);
}

// Matches only if the pattern starts exactly at `pos`; `find` would scan ahead. `pos` may equal
// the size, where only a pattern that can match nothing succeeds.
std::optional<Hit> find_at(const std::string& s, const std::regex& re, std::size_t pos) {
  if (pos > s.size()) return std::nullopt;
  std::smatch m;
  auto flags = std::regex_constants::match_continuous;
  if (pos > 0) flags |= std::regex_constants::match_prev_avail;
  if (!std::regex_search(s.cbegin() + static_cast<std::ptrdiff_t>(pos), s.cend(), m, re, flags)) {
    return std::nullopt;
  }
  return hit_of(m, pos);
}

// The hit holds copies of the matched text, so its groups stay readable after the span in `s` is
// blanked. Later rules then cannot match the same words again.
std::optional<Hit> take(std::string& s, const std::regex& re) {
  auto h = find(s, re);
  if (h) blank(s, h->position, h->length);
  return h;
}

// A group that is missing gives 0, the same as a written 0, so check `matched` where that matters.
// `std::stoi` throws on text without a leading number or out of int range, so the pattern must
// capture a short run of digits.
int to_int(const Group& g) { return g.matched && !g.text.empty() ? std::stoi(g.text) : 0; }

std::string lower(std::string_view s) {
  std::string out(s);
  // `std::tolower` is undefined for negative values, which bytes of multi-byte characters can be
  // as plain char, hence the cast.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string trim(std::string_view s) {
  auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

// Example: U+3042 takes the three-byte branch and becomes E3 81 82.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes the code point at `i` and advances; an invalid byte reads as U+FFFD.
char32_t next_cp(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  // The leading bits give the length: 110 means two bytes, 1110 three, 11110 four. A stray
  // continuation byte gets 0 and is treated as invalid.
  int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  // The mask strips the length bits: for three bytes 0x7F >> 3 is 0x0F, so E3 leaves 3.
  char32_t cp = len == 1 ? b : b & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      // Skips only the lead byte, so a good character after a truncated one survives.
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += len;
  return cp;
}

std::size_t prev_cp_start(std::string_view s, std::size_t i) {
  if (i == 0) return 0;
  --i;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

std::string clean_utf8(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = next_cp(s, i);
    // A U+FFFD that was really in the text is dropped too, since it looks the same as a decoding
    // failure.
    if (cp != 0xFFFD) append_utf8(out, cp);
  }
  return out;
}

namespace {

date::sys_days days_of(LocalDate d) {
  return date::sys_days{date::year{d.year} / date::month{static_cast<unsigned>(d.month)} /
                        date::day{static_cast<unsigned>(d.day)}};
}

LocalDate date_of(date::sys_days d) {
  date::year_month_day ymd{d};
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

}  // namespace

// Goes through a serial day count, so month ends and leap years need no handling here; `n` may be
// negative.
LocalDate add_days(LocalDate d, int n) { return date_of(days_of(d) + date::days{n}); }

long day_number(LocalDate d) { return days_of(d).time_since_epoch().count(); }

bool valid_date(int y, int m, int d) {
  // Checked before the casts, because date's small unsigned fields could wrap a wild value into a
  // valid one. `ok()` then refuses days such as 30 February.
  if (m < 1 || m > 12 || d < 1 || d > 31) return false;
  return date::year_month_day{date::year{y}, date::month{static_cast<unsigned>(m)},
                              date::day{static_cast<unsigned>(d)}}
      .ok();
}

// Today itself counts as upcoming. On 2025-12-30, 5 January has passed this year and gives
// 2026-01-05; 29 February gives nothing when neither year is a leap year.
std::optional<LocalDate> upcoming(int month, int day, LocalDate today) {
  for (int y : {today.year, today.year + 1}) {
    if (!valid_date(y, month, day)) continue;
    LocalDate d{y, month, day};
    if (day_number(d) >= day_number(today)) return d;
  }
  return std::nullopt;
}

int weekday_index(LocalDate d) {
  // The library counts from Sunday as 0; adding 6 modulo 7 makes Monday 0 and Sunday 6.
  return static_cast<int>((date::weekday{days_of(d)}.c_encoding() + 6) % 7);
}

LocalDate this_weekday(LocalDate today, int wd) {
  // Adding 7 keeps the remainder from going negative: from Friday (4) to Monday (0) is 3 days, and
  // today's own weekday gives 0.
  return add_days(today, (wd - weekday_index(today) + 7) % 7);
}

LocalDate next_week_weekday(LocalDate today, int wd) {
  // Goes to the coming Monday, then on by `wd`: from Friday (4) to Wednesday (2) is 7 - 4 + 2 = 5
  // days.
  return add_days(today, 7 - weekday_index(today) + wd);
}

std::optional<LocalDate> nth_weekday(int year, int month, int n, int wd) {
  if (n == -1) {
    // The last day of the month is the day before the next month's first; December rolls over to
    // January of the next year.
    LocalDate last = add_days(LocalDate{month == 12 ? year + 1 : year, month % 12 + 1, 1}, -1);
    return add_days(last, -((weekday_index(last) - wd + 7) % 7));
  }
  LocalDate first = this_weekday(LocalDate{year, month, 1}, wd);
  LocalDate d = add_days(first, 7 * (n - 1));
  // A fifth weekday may not exist: if the first falls on the 4th, the fifth would land 28 days
  // later, in the next month.
  if (d.month != month) return std::nullopt;
  return d;
}

std::string format_date(LocalDate d) {
  std::array<char, 16> buf{};
  std::snprintf(buf.data(), buf.size(), "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf.data();
}

std::string format_wall(LocalDate d, int minutes) {
  // Minutes past midnight carry into the date: 1500 becomes 01:00 on the next day. `minutes` must
  // not be negative, as division truncates toward zero.
  d = add_days(d, minutes / 1440);
  minutes %= 1440;
  std::array<char, 32> buf{};
  std::snprintf(buf.data(), buf.size(), "%sT%02d:%02d:00", format_date(d).c_str(), minutes / 60,
                minutes % 60);
  return buf.data();
}

std::optional<TimeValue> clock(int hour, int minute, std::string_view meridiem) {
  if (minute < 0 || minute > 59) return std::nullopt;
  std::string m = lower(meridiem);
  // Makes "p.m." and "pm" the same.
  m.erase(std::remove(m.begin(), m.end(), '.'), m.end());
  if (m.empty()) {
    if (hour < 0 || hour > 24) return std::nullopt;
    // 13:00 and later say the afternoon themselves.
    return TimeValue{(hour % 24) * 60 + minute, hour >= 13 ? Meridiem::kPm : Meridiem::kUnknown};
  }
  if (hour < 1 || hour > 12) return std::nullopt;
  // `hour % 12` turns 12 into 0, so 12 am is minute 0 and 12 pm is minute 720.
  int h = hour % 12 + (m == "pm" ? 12 : 0);
  return TimeValue{h * 60 + minute, m == "pm" ? Meridiem::kPm : Meridiem::kAm};
}

}  // namespace ferrowin::cloud::capture::rules
