#pragma once
// What the phrase reader's rule tables are made of. Each table is a list of
// rules: an example of what the rule reads, the pattern, and how the match
// becomes a value. A rule that matches blanks its span (same byte length, so
// later offsets stay valid); what survives every table is the title.
//
// The tables, by what they read:
//   parser_numeric.cpp   forms shared by both languages: 2027-01-08, 8/1, 15:30
//   parser_english.cpp   English words: dates, times, parts of the day, lengths,
//                        offsets ("in 2 hours") and repeats ("every Monday")
//   parser_japanese.cpp  the same kinds in Japanese
//   parser_people.cpp    e-mail addresses, names, places and the title
// parser_text.cpp folds the text first and knows the locale's date order;
// parser.cpp runs the tables in order and assembles the draft.
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "capture/parser.hpp"

namespace ferrowin::cloud::capture::rules {

inline constexpr auto kIcase = std::regex::ECMAScript | std::regex::icase;

// ---- text ---------------------------------------------------------------

struct Group {
  std::string text;
  bool matched = false;
  const std::string& str() const { return text; }
};

// One match, copied out so the subject can change.
struct Hit {
  std::vector<Group> groups;
  std::size_t position = 0;
  std::size_t length = 0;
  const Group& operator[](std::size_t i) const { return groups.at(i); }
  std::size_t end() const { return position + length; }
};

Hit hit_of(const std::smatch& m, std::size_t offset = 0);
void blank(std::string& s, std::size_t pos, std::size_t len);
// The first match of `re` in `s` at or after `from`, not yet blanked.
std::optional<Hit> find(const std::string& s, const std::regex& re, std::size_t from = 0);
// A match of `re` starting exactly at `pos`.
std::optional<Hit> find_at(const std::string& s, const std::regex& re, std::size_t pos);
// find(), then blank the match.
std::optional<Hit> take(std::string& s, const std::regex& re);

int to_int(const Group& g);
std::string lower(std::string_view s);
std::string trim(std::string_view s);
void append_utf8(std::string& out, char32_t cp);
char32_t next_cp(std::string_view s, std::size_t& i);
std::size_t prev_cp_start(std::string_view s, std::size_t i);

// ---- calendar -----------------------------------------------------------

LocalDate add_days(LocalDate d, int n);
long day_number(LocalDate d);
bool valid_date(int y, int m, int d);
// Month and day without a year: this year, or next year once the day has passed.
std::optional<LocalDate> upcoming(int month, int day, LocalDate today);
int weekday_index(LocalDate d);  // 0 = Monday
// The first day on or after today with that weekday.
LocalDate this_weekday(LocalDate today, int wd);
// That weekday in the Monday-to-Sunday week after this one.
LocalDate next_week_weekday(LocalDate today, int wd);
// The n-th (1-5, or -1 for the last) weekday of a month, if the month has one.
std::optional<LocalDate> nth_weekday(int year, int month, int n, int wd);
std::string format_date(LocalDate d);
std::string format_wall(LocalDate d, int minutes);

// ---- what the rules read ------------------------------------------------

// What a rule needs besides its match.
struct Reading {
  const ParseContext& context;
  bool day_first = false;  // "4/3" is the 4th of March
};

struct DateValue {
  LocalDate start;
  std::optional<LocalDate> last;  // inclusive end of a range of days
  // A bare weekday: today's when its time is still ahead, else next week's.
  bool weekday = false;
};

// Earlier ranks are tried first: a range must win over the date it starts with.
enum class DateRank { kRange, kExplicit, kRelative, kWeekday };

struct DateRule {
  std::string_view reads;
  DateRank rank;
  std::regex pattern;
  std::optional<DateValue> (*value)(const Hit&, const Reading&);
};

enum class Meridiem { kUnknown, kAm, kPm };

struct TimeValue {
  int minutes = 0;                         // since midnight
  Meridiem meridiem = Meridiem::kUnknown;  // kUnknown: the clock did not say
  // A bare hour ("at 3"): 1 to 7 is the afternoon unless a part of the day says.
  bool bare_hour = false;
};

// A single clock time; `to` connects two of them into a range.
struct TimeRule {
  std::string_view reads;
  std::regex pattern;
  std::optional<TimeValue> (*value)(const Hit&);
};

// A range written as one unit ("3-4pm", "15時〜16時").
struct RangeRule {
  std::string_view reads;
  std::regex pattern;
  std::optional<std::pair<TimeValue, TimeValue>> (*value)(const Hit&);
};

// A part of the day: sets the meridiem of a clock that does not give one and
// the clock when there is none; "tonight" also names the day.
struct DayPartRule {
  std::string_view reads;
  std::regex pattern;
  Meridiem meridiem;
  int default_minutes;
  bool today;
};

struct LengthRule {
  std::string_view reads;
  std::regex pattern;
  std::optional<int> (*minutes)(const Hit&);
};

// "in 2 hours" starts at now + 2 h; "in three days" is the day three days on.
struct Offset {
  int minutes = 0;
  int days = 0;
};

struct OffsetRule {
  std::string_view reads;
  std::regex pattern;
  std::optional<Offset> (*value)(const Hit&);
};

struct Repeat {
  std::string freq;  // DAILY, WEEKLY, MONTHLY, YEARLY
  int interval = 1;
  std::vector<int> weekdays;  // 0 = Monday
  int nth = 0;                // with one weekday: the n-th of the month (-1 last)
  int month_day = 0;          // MONTHLY on that day of the month
};

struct RepeatRule {
  std::string_view reads;
  std::regex pattern;
  std::optional<Repeat> (*value)(const Hit&);
};

// The words that join two clock times into a range, and those after a start.
struct Connectors {
  std::regex range;        // "-", "to", "until", "〜", "から" between two times
  std::regex after_end;    // "まで" closing a range
  std::regex after_start;  // a lone "から" after a start time
};

// Tables, each in its own file.
const std::vector<DateRule>& numeric_dates();
const std::vector<DateRule>& english_dates();
const std::vector<DateRule>& japanese_dates();
const std::vector<TimeRule>& numeric_times();
const std::vector<TimeRule>& english_times();
const std::vector<TimeRule>& japanese_times();
const std::vector<RangeRule>& english_ranges();
const std::vector<RangeRule>& japanese_ranges();
const std::vector<DayPartRule>& english_day_parts();
const std::vector<DayPartRule>& japanese_day_parts();
const std::vector<LengthRule>& english_lengths();
const std::vector<LengthRule>& japanese_lengths();
const std::vector<OffsetRule>& english_offsets();
const std::vector<OffsetRule>& japanese_offsets();
const std::vector<RepeatRule>& english_repeats();
const std::vector<RepeatRule>& japanese_repeats();
const std::regex& english_all_day();
const std::regex& japanese_all_day();
const Connectors& connectors();

// Weekday words next to a date ("Fri 8 Jan", "1月8日(金)") say nothing more.
const std::regex& weekday_before_date();
const std::regex& weekday_after_date();

int english_weekday(std::string_view name);    // "tue" → 1, else -1
int japanese_weekday(std::string_view kanji);  // "火" → 1, else -1
int english_month(std::string_view name);      // "mar" → 3, else 0
// "three" → 3, "a" → 1, digits as they stand; nothing for other words.
std::optional<double> english_count(std::string_view word);
// A clock hour and minute with an optional am/pm; nothing when out of range.
std::optional<TimeValue> clock(int hour, int minute, std::string_view meridiem);

// People, places and what is left.
std::vector<std::string> take_emails(std::string& s);
std::vector<std::string> take_names(std::string& s);
std::optional<std::string> take_location(std::string& s);
std::string leftover_title(const std::string& s);
std::string clean_utf8(std::string_view s);

}  // namespace ferrowin::cloud::capture::rules
