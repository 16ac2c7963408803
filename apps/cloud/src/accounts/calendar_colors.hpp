#pragma once
// The colours a user may give a calendar: mid tones that keep white text
// legible on light and dark backgrounds alike. The client offers the same
// table, in this order; apps/cloud/README.md lists it.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace ferrowin::cloud::accounts {

struct CalendarColor {
  const char* name;
  const char* hex;  // "#RRGGBB", upper case
};

inline constexpr std::array<CalendarColor, 24> kCalendarColors = {{
    {"raspberry", "#D81B60"}, {"tomato", "#E53935"},     {"tangerine", "#F4511E"},
    {"pumpkin", "#EF6C00"},   {"mango", "#F09300"},      {"banana", "#F6BF26"},
    {"citron", "#C0CA33"},    {"avocado", "#7CB342"},    {"sage", "#33B679"},
    {"basil", "#0B8043"},     {"eucalyptus", "#009688"}, {"teal", "#00ACC1"},
    {"peacock", "#039BE5"},   {"cobalt", "#4285F4"},     {"blueberry", "#3F51B5"},
    {"lavender", "#7986CB"},  {"wisteria", "#B39DDB"},   {"amethyst", "#9E69AF"},
    {"grape", "#8E24AA"},     {"beetroot", "#AD1457"},   {"flamingo", "#E67C73"},
    {"cocoa", "#795548"},     {"graphite", "#616161"},   {"birch", "#A79B8E"},
}};

// The palette's spelling of a colour given in any case, or nothing when the
// palette does not hold it.
inline std::optional<std::string> palette_hex(std::string_view text) {
  if (text.size() != 7) return std::nullopt;
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  for (const CalendarColor& c : kCalendarColors) {
    if (upper == c.hex) return upper;
  }
  return std::nullopt;
}

}  // namespace ferrowin::cloud::accounts
