/*
 * Resolves the zones named or described in calendar files to entries of the IANA database, and
 * mends text that is not valid UTF-8. zone_for_name works from a name alone, while
 * zone_matching_rules ignores names and compares UTC offsets. Both use the Windows table: the
 * first as a dictionary, the second as a list of preferred answers. Either can return nullptr, and
 * the zones they return are not owned by the caller.
 */
#include "ical/zones.hpp"

#include <array>
#include <chrono>
#include <utility>
#include <vector>

#include "events/time_forms.hpp"

namespace ferrowin::cloud::ical {
namespace {

// Windows zone names (as Outlook and Exchange write them in TZID) for the zones
// users most often meet, after the CLDR windowsZones table's territory "001".
constexpr std::array<std::pair<std::string_view, std::string_view>, 52> kWindowsZones{{
    {"Dateline Standard Time", "Etc/GMT+12"},
    {"Hawaiian Standard Time", "Pacific/Honolulu"},
    {"Alaskan Standard Time", "America/Anchorage"},
    {"Pacific Standard Time", "America/Los_Angeles"},
    {"US Mountain Standard Time", "America/Phoenix"},
    {"Mountain Standard Time", "America/Denver"},
    {"Central Standard Time", "America/Chicago"},
    {"Central America Standard Time", "America/Guatemala"},
    {"Canada Central Standard Time", "America/Regina"},
    {"Central Standard Time (Mexico)", "America/Mexico_City"},
    {"Eastern Standard Time", "America/New_York"},
    {"US Eastern Standard Time", "America/Indianapolis"},
    {"SA Pacific Standard Time", "America/Bogota"},
    {"Atlantic Standard Time", "America/Halifax"},
    {"Newfoundland Standard Time", "America/St_Johns"},
    {"E. South America Standard Time", "America/Sao_Paulo"},
    {"Argentina Standard Time", "America/Buenos_Aires"},
    {"Pacific SA Standard Time", "America/Santiago"},
    {"UTC", "Etc/UTC"},
    {"Coordinated Universal Time", "Etc/UTC"},
    {"GMT Standard Time", "Europe/London"},
    {"Greenwich Standard Time", "Atlantic/Reykjavik"},
    {"W. Europe Standard Time", "Europe/Berlin"},
    {"Central Europe Standard Time", "Europe/Budapest"},
    {"Romance Standard Time", "Europe/Paris"},
    {"Central European Standard Time", "Europe/Warsaw"},
    {"W. Central Africa Standard Time", "Africa/Lagos"},
    {"GTB Standard Time", "Europe/Bucharest"},
    {"E. Europe Standard Time", "Europe/Chisinau"},
    {"FLE Standard Time", "Europe/Kiev"},
    {"Israel Standard Time", "Asia/Jerusalem"},
    {"Egypt Standard Time", "Africa/Cairo"},
    {"South Africa Standard Time", "Africa/Johannesburg"},
    {"Turkey Standard Time", "Europe/Istanbul"},
    {"Russian Standard Time", "Europe/Moscow"},
    {"Arab Standard Time", "Asia/Riyadh"},
    {"Arabian Standard Time", "Asia/Dubai"},
    {"Iran Standard Time", "Asia/Tehran"},
    {"Pakistan Standard Time", "Asia/Karachi"},
    {"India Standard Time", "Asia/Calcutta"},
    {"Nepal Standard Time", "Asia/Katmandu"},
    {"Bangladesh Standard Time", "Asia/Dhaka"},
    {"SE Asia Standard Time", "Asia/Bangkok"},
    {"China Standard Time", "Asia/Shanghai"},
    {"Singapore Standard Time", "Asia/Singapore"},
    {"Taipei Standard Time", "Asia/Taipei"},
    {"Tokyo Standard Time", "Asia/Tokyo"},
    {"Korea Standard Time", "Asia/Seoul"},
    {"AUS Eastern Standard Time", "Australia/Sydney"},
    {"E. Australia Standard Time", "Australia/Brisbane"},
    {"Cen. Australia Standard Time", "Australia/Adelaide"},
    {"New Zealand Standard Time", "Pacific/Auckland"},
}};

}  // namespace

// Valid sequences are copied unchanged, and a byte that cannot begin one becomes U+FFFD. After a
// failure only one byte is skipped, so a good character right behind a broken one survives: 0xE2
// 0x41 gives U+FFFD and then "A". The output can grow to three times the input, since one bad byte
// turns into three.
std::string repair_utf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    std::size_t len = 0;
    // The smallest code point that needs this many bytes; anything lower is an overlong form. 0xC0
    // 0x80 decodes to 0, which is under 0x80, and ends up as two U+FFFD.
    std::uint32_t min = 0;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      min = 0x10000;
    }
    // A stray continuation byte, or a lead byte of 0xF8 and above, leaves len at 0. The length
    // test must come before the loop, which would otherwise read past the end of a sequence cut
    // short.
    bool ok = len != 0 && i + len <= n;
    std::uint32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) {
        ok = false;
      } else {
        // Each continuation byte adds six bits: 0xC3 0xA9 starts as 3 and becomes 3 * 64 + 41 =
        // 233, which is U+00E9.
        cp = (cp << 6) | (s[i + k] & 0x3F);
      }
    }
    // Surrogates are refused even when their bytes are well formed: 0xED 0xA0 0x80 decodes to
    // U+D800 and is replaced by three U+FFFD.
    ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (ok) {
      out.append(in.substr(i, len));
      i += len;
    } else {
      out.append("\xEF\xBF\xBD");
      ++i;
    }
  }
  return out;
}

// Goes from the most exact reading to the loosest. Windows names are compared byte for byte, so a
// different case or an extra space misses the table.
const date::time_zone* zone_for_name(std::string_view name) {
  if (name.empty()) return nullptr;
  if (const auto* z = events::find_zone(name)) return z;
  for (const auto& [windows, iana] : kWindowsZones) {
    // A table hit ends the search even if the database lacks the IANA name, and the result is then
    // nullptr. No Windows name here holds a slash, so the tail search could add nothing.
    if (windows == name) return events::find_zone(iana);
  }
  // Vendor prefixes: "/freeassociation.sourceforge.net/Europe/Berlin",
  // "/mozilla.org/20050126_1/America/New_York". Try every tail after a slash.
  for (std::size_t at = name.find('/'); at != std::string_view::npos; at = name.find('/', at + 1)) {
    // Tails are tried from longest to shortest, so a three-part name such as
    // "America/Argentina/Salta" is tried whole before its shorter ends.
    if (const auto* z = events::find_zone(name.substr(at + 1))) return z;
  }
  return nullptr;
}

namespace detail {

// Takes 72 samples (3 years, 12 months, 2 days) and accepts a candidate only if it agrees on all
// of them. Zones with equal offsets at those instants cannot be told apart, so the order of the
// two searches below decides which one is returned.
const date::time_zone* zone_matching_rules(icaltimezone* zone, int year) {
  using namespace std::chrono;
  // Two samples a month over three years tell apart offsets, daylight-saving
  // periods and most of their changeover weeks.
  std::vector<std::pair<sys_seconds, int>> samples;
  for (int y = year - 1; y <= year + 1; ++y) {
    for (unsigned m = 1; m <= 12; ++m) {
      for (unsigned d : {1U, 15U}) {
        const auto day = date::sys_days{date::year{y} / date::month{m} / date::day{d}};
        // The samples are UTC instants rather than wall times, so no skipped or repeated hour has
        // to be resolved.
        const sys_seconds at = day + hours{12};
        icaltimetype t = icaltime_from_timet_with_zone(at.time_since_epoch().count(), 0,
                                                       icaltimezone_get_utc_timezone());
        // Filled by the call but not compared: only the offset counts, however the two sides label
        // their daylight-saving periods.
        int is_daylight = 0;
        const int offset = icaltimezone_get_utc_offset_of_utc_time(zone, &t, &is_daylight);
        samples.emplace_back(at, offset);
      }
    }
  }
  // Both offsets are in seconds east of UTC. For Europe/Berlin that means 3600 in mid-January and
  // 7200 in mid-July, and the first difference rules a candidate out.
  const auto matches = [&samples](const date::time_zone& candidate) {
    for (const auto& [at, offset] : samples) {
      if (candidate.get_info(at).offset.count() != offset) return false;
    }
    return true;
  };
  // The zones of the Windows table first: a file's "Central European" rules
  // should come back as Europe/Berlin, not the first such zone by name.
  for (const auto& entry : kWindowsZones) {
    const auto* candidate = events::find_zone(entry.second);
    // The table's own Etc/ entries are passed over, because fixed zones are the last resort of the
    // search below.
    if (candidate != nullptr && candidate->name().rfind("Etc/", 0) != 0 && matches(*candidate)) {
      return candidate;
    }
  }
  const date::time_zone* fixed = nullptr;
  for (const auto& candidate : date::get_tzdb().zones) {
    if (!matches(candidate)) continue;
    // Prefer a named place over "Etc/GMT-1" style fixed zones, which also match
    // a zone without daylight saving.
    if (candidate.name().rfind("Etc/", 0) != 0) return &candidate;
    // Keeps the first fixed zone but goes on looking, so it is returned only when no named place
    // matches.
    if (fixed == nullptr) fixed = &candidate;
  }
  return fixed;
}

}  // namespace detail
}  // namespace ferrowin::cloud::ical
