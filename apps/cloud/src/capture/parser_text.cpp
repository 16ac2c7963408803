// What the phrase reader does to text before any rule reads it, and what it
// knows about the user's locale: width and blank folding, the OCR engine's
// blanks between Japanese characters, zone aliases and day-first dates.
#include <algorithm>
#include <array>
#include <map>

#include "capture/parser.hpp"
#include "capture/parser_rules.hpp"

namespace ferrowin::cloud::capture {

using rules::append_utf8;
using rules::lower;
using rules::next_cp;

// Day-first is the default: a zone on neither list, such as Europe/London, returns true. Japanese
// returns false whatever the zone.
bool reads_day_first(std::string_view lang, std::string_view tz) {
  if (lang == "ja") return false;
  // Where English dates are written month first: the United States and its
  // territories, Canada's English-speaking provinces and the Philippines.
  static constexpr std::array<std::string_view, 9> kMonthFirstPrefixes = {
      "America/Indiana/", "America/Kentucky/", "America/North_Dakota/", "US/",
      "Pacific/Guam",     "Pacific/Saipan",    "Pacific/Pago_Pago",     "Pacific/Honolulu",
      "Asia/Manila"};
  static constexpr std::array<std::string_view, 24> kMonthFirstZones = {
      "America/New_York",    "America/Chicago",    "America/Denver",   "America/Phoenix",
      "America/Los_Angeles", "America/Anchorage",  "America/Detroit",  "America/Boise",
      "America/Juneau",      "America/Sitka",      "America/Nome",     "America/Adak",
      "America/Menominee",   "America/Metlakatla", "America/Yakutat",  "America/Puerto_Rico",
      "America/Toronto",     "America/Vancouver",  "America/Edmonton", "America/Winnipeg",
      "America/Halifax",     "America/St_Johns",   "America/Regina",   "Pacific/Honolulu"};
  for (auto prefix : kMonthFirstPrefixes) {
    // `substr` stops at the end of a shorter zone name, which then simply compares unequal.
    // Entries ending in a slash cover every zone below them.
    if (tz.substr(0, prefix.size()) == prefix) return false;
  }
  return std::find(kMonthFirstZones.begin(), kMonthFirstZones.end(), tz) == kMonthFirstZones.end();
}

std::string normalise(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool space = false;
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = next_cp(text, i);
    // Example: U+FF11 minus 0xFEE0 is 0x31, the digit 1. This must come before the dash test, so
    // that a full-width tilde has become `~` by then and is folded into the range mark as well.
    if (cp >= 0xFF01 && cp <= 0xFF5E) cp -= 0xFEE0;  // full-width ASCII
    // Every wave and swung dash is the one range mark the rules know.
    if (cp == U'~' || cp == 0x2053 || cp == 0x223C || cp == 0x301C || cp == 0x3030) cp = U'〜';
    bool blank_cp =
        cp == U' ' || cp == U'\t' || cp == U'\n' || cp == U'\r' || cp == 0x3000 || cp == 0xA0;
    if (blank_cp) {
      // A blank is only remembered here and written before the next visible character. Runs
      // therefore shrink to one space, and blanks at either end vanish.
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    append_utf8(out, cp);
  }
  return out;
}

namespace {

// Covers kana and CJK punctuation, the ideograph blocks, and the full-width and half-width forms.
// The range mark U+301C falls in the first range, so blanks beside it can be closed up too.
bool is_japanese(char32_t cp) {
  return (cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0x3400 && cp <= 0x9FFF) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF01 && cp <= 0xFF9F);
}

bool is_digit(char32_t cp) { return cp >= U'0' && cp <= U'9'; }

}  // namespace

std::string join_japanese_spacing(std::string_view text) {
  // Decoded up front because each space is judged by the characters on both sides of it.
  std::vector<char32_t> cps;
  for (std::size_t i = 0; i < text.size();) cps.push_back(next_cp(text, i));
  std::string out;
  for (std::size_t k = 0; k < cps.size(); ++k) {
    // Expects single spaces, as `normalise` leaves them: in a double space each one has a blank as
    // neighbour, so both stay.
    if (cps[k] == U' ' && k > 0 && k + 1 < cps.size()) {
      char32_t a = cps[k - 1];
      char32_t b = cps[k + 1];
      // A digit counts only next to a Japanese character. "3 月 5 日" becomes "3月5日", while "10 30"
      // keeps its space and does not turn into 1030.
      if ((is_japanese(a) && (is_japanese(b) || is_digit(b))) || (is_japanese(b) && is_digit(a))) {
        continue;
      }
    }
    append_utf8(out, cps[k]);
  }
  return out;
}

// Standard and daylight names lead to the same region, so "EST" and "EDT" both give New York and
// the zone's own rules supply the offset for a date. An unknown alias returns nothing.
std::optional<std::string> alias_zone(std::string_view alias) {
  static const std::map<std::string, std::string, std::less<>> kAliases = {
      {"et", "America/New_York"},
      {"est", "America/New_York"},
      {"edt", "America/New_York"},
      {"eastern", "America/New_York"},
      {"ct", "America/Chicago"},
      {"cdt", "America/Chicago"},
      {"central", "America/Chicago"},
      {"cst", "America/Chicago"},
      {"mt", "America/Denver"},
      {"mst", "America/Denver"},
      {"mdt", "America/Denver"},
      {"mountain", "America/Denver"},
      {"pt", "America/Los_Angeles"},
      {"pst", "America/Los_Angeles"},
      {"pdt", "America/Los_Angeles"},
      {"pacific", "America/Los_Angeles"},
      {"gmt", "Europe/London"},
      {"bst", "Europe/London"},
      {"cet", "Europe/Paris"},
      {"cest", "Europe/Paris"},
      {"jst", "Asia/Tokyo"},
      {"kst", "Asia/Seoul"},
      {"ist", "Asia/Kolkata"},
      {"sgt", "Asia/Singapore"},
      {"hkt", "Asia/Hong_Kong"},
      {"aest", "Australia/Sydney"},
      {"aedt", "Australia/Sydney"},
      {"nzst", "Pacific/Auckland"},
      {"utc", "UTC"}};
  // The keys are lower case, so a new entry must be too or it will not be found.
  auto it = kAliases.find(lower(alias));
  if (it == kAliases.end()) return std::nullopt;
  return it->second;
}

}  // namespace ferrowin::cloud::capture
