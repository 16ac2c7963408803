#include "core/instant.hpp"

#include <date/date.h>

#include <charconv>
#include <chrono>
#include <sstream>

namespace ferrowin::cloud::instant {

std::string format_ms(std::int64_t epoch_ms) {
  using namespace std::chrono;
  sys_seconds secs{duration_cast<seconds>(milliseconds(epoch_ms))};
  if (milliseconds(epoch_ms) < duration_cast<milliseconds>(secs.time_since_epoch())) {
    secs -= seconds(1);
  }
  return date::format("%Y-%m-%dT%H:%M:%SZ", secs);
}

std::optional<std::int64_t> parse_ms(std::string_view text) {
  if (text.empty()) return std::nullopt;
  bool digits = text.find_first_not_of("0123456789") == std::string_view::npos;
  if (digits) {
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    return v;
  }
  if (text.back() != 'Z') return std::nullopt;
  std::istringstream in{std::string(text.substr(0, text.size() - 1))};
  date::sys_time<std::chrono::milliseconds> tp;
  in >> date::parse("%Y-%m-%dT%H:%M:%S", tp);
  if (in.fail()) return std::nullopt;
  in.peek();
  if (!in.eof()) return std::nullopt;
  return tp.time_since_epoch().count();
}

}  // namespace ferrowin::cloud::instant
