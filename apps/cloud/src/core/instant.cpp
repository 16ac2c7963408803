/*
 * Converts between epoch milliseconds and UTC text without touching the system's zone. Printing
 * drops the milliseconds, so a printed instant reads back as the start of its second.
 */
#include "core/instant.hpp"

#include <date/date.h>

#include <charconv>
#include <chrono>

namespace ferrowin::cloud::instant {

std::string format_ms(std::int64_t epoch_ms) {
  using namespace std::chrono;
  sys_seconds secs{duration_cast<seconds>(milliseconds(epoch_ms))};
  // duration_cast rounds towards zero, which is too late for times before 1970. For -1 ms it gives
  // 0, and this step moves it to 23:59:59 on 31 December 1969.
  if (milliseconds(epoch_ms) < duration_cast<milliseconds>(secs.time_since_epoch())) {
    secs -= seconds(1);
  }
  return date::format("%Y-%m-%dT%H:%M:%SZ", secs);
}

std::optional<std::int64_t> parse_ms(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // Digits alone are always milliseconds: "2024" means 2.024 seconds after the epoch, not a year.
  // A value too large for 64 bits gives nullopt.
  bool digits = text.find_first_not_of("0123456789") == std::string_view::npos;
  if (digits) {
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    return v;
  }
  // YYYY-MM-DDTHH:MM:SS[.fff…]Z
  if (text.size() < 20 || text.back() != 'Z') return std::nullopt;
  // Returns -1 for any non-digit, so signs and blanks are refused by the range test below.
  auto num = [&](std::size_t pos, std::size_t len) -> int {
    int v = 0;
    for (std::size_t i = pos; i < pos + len; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), s = num(17, 2);
  if (y < 0 || mo < 0 || d < 0 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) {
    return std::nullopt;
  }
  int ms = 0;
  // What lies between the seconds and the final Z; empty when there is no fraction.
  std::string_view rest = text.substr(19, text.size() - 20);
  if (!rest.empty()) {
    if (rest[0] != '.' || rest.size() < 2) return std::nullopt;
    for (std::size_t i = 1; i < rest.size(); ++i) {
      if (rest[i] < '0' || rest[i] > '9') return std::nullopt;
      // Digits past the third are checked but dropped, so ".1239" gives 123.
      if (i <= 3) ms = ms * 10 + (rest[i] - '0');
    }
    // Scales short fractions up: ".5" reads as 5 and is multiplied by ten twice to give 500.
    for (std::size_t i = rest.size(); i <= 3; ++i) ms *= 10;
  }
  date::year_month_day ymd{date::year(y), date::month(static_cast<unsigned>(mo)),
                           date::day(static_cast<unsigned>(d))};
  // Refuses dates missing from the calendar, such as 30 February or month 0, which the test above
  // lets through.
  if (!ymd.ok()) return std::nullopt;
  auto days = date::sys_days(ymd).time_since_epoch().count();
  return ((static_cast<std::int64_t>(days) * 24 + h) * 60 + mi) * 60000LL + s * 1000LL + ms;
}

}  // namespace ferrowin::cloud::instant
