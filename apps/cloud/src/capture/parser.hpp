#pragma once
// Rule-based reading of a typed event phrase (English or Japanese) into an event
// draft. Pure: the same text, clock, zone, language, default length and contacts
// always give the same draft. The forms read are the rule tables of the
// parser_*.cpp files (parser_rules.hpp lists them); anything else stays in the
// title, and a phrase with neither a date nor a time comes back as a "fallback"
// draft.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrowin::cloud::capture {

struct Contact {
  std::string email;
  std::string name;
};

struct LocalDate {
  int year = 1970;
  int month = 1;
  int day = 1;
  bool operator==(const LocalDate&) const = default;
};

struct ParseContext {
  LocalDate today;          // in `tz`
  int now_minutes = 0;      // minutes since local midnight in `tz`
  std::string tz;           // the request's zone; a zone alias after a time overrides it
  std::string lang = "en";  // "en" or "ja": only the title's capital differs
  int default_minutes = 30;
  std::vector<Contact> contacts;
};

struct Draft {
  std::string title;
  bool all_day = false;
  std::string start;  // date (all-day) or wall clock "YYYY-MM-DDTHH:MM:SS"
  std::string end;    // exclusive date (all-day) or wall clock
  std::string tz;
  std::optional<std::string> location;
  std::vector<std::string> attendee_emails;
  std::vector<std::string> unresolved_attendees;
  std::optional<std::string> recurrence;  // one "RRULE:" line
  bool recognised = false;                // a date or a time was found
  bool title_is_text = false;             // nothing was left for a title, so it is the whole text
};

// Full-width forms to ASCII, the ideographic space and runs of blanks to one blank.
std::string normalise(std::string_view text);

// OCR engines put blanks between Japanese characters ("1 月 8 日 午 後"); this
// removes a blank that has a Japanese character on one side and a Japanese
// character or a digit on the other.
std::string join_japanese_spacing(std::string_view text);

// Whether "4/3" is the 4th of March for this interface language and zone: English
// outside the United States, Canada and the Philippines reads the day first;
// Japanese never does.
bool reads_day_first(std::string_view lang, std::string_view tz);

Draft parse(std::string_view text, const ParseContext& context);

nlohmann::json to_json(const Draft& draft);

// The zone an alias such as "ET" or "jst" names, if any.
std::optional<std::string> alias_zone(std::string_view alias);

}  // namespace ferrowin::cloud::capture
