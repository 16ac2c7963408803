// English words for dates, times, parts of the day, lengths, offsets and repeats.
#include <array>

#include "capture/parser_rules.hpp"

namespace ferrowin::cloud::capture::rules {
namespace {

using std::regex;

// Holds exactly one capture group, the month without its full stop. The rules below address groups
// by number, so a further group here would shift them. These strings are set up at program start
// while the tables are built on first use, so no table may be asked for during static
// initialisation.
const std::string kMonth =
    R"((jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|sep(?:t(?:ember)?)?|oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)\.?)";
// One capture group, the weekday; a plural s is not included.
const std::string kWeekday =
    R"((mon(?:day)?|tue(?:s(?:day)?)?|wed(?:nesday)?|thu(?:r(?:s(?:day)?)?)?|fri(?:day)?|sat(?:urday)?|sun(?:day)?))";
// The same names without a capture group and with an optional plural s, for lists where the group
// numbers must not move.
const std::string kWeekdayWord =
    R"((?:mon(?:day)?|tue(?:s(?:day)?)?|wed(?:nesday)?|thu(?:r(?:s(?:day)?)?)?|fri(?:day)?|sat(?:urday)?|sun(?:day)?)s?)";
// The suffix is optional and is not checked against the number.
const std::string kOrd = "(?:st|nd|rd|th)?";
// One capture group. "A" stands before "a couple of", yet "a couple of hours" still works: a unit
// must follow the count, so the regex backs out of the short form. english_count must understand
// each form added here.
const std::string kCount =
    R"((\d{1,3}(?:\.\d{1,2})?|an?|one|two|three|four|five|six|seven|eight|nine|ten|eleven|twelve|a couple of|half an))";
const std::string kNth = R"((first|second|third|fourth|last|1st|2nd|3rd|4th))";

std::optional<DateValue> day_of(std::optional<LocalDate> d) {
  if (!d) return std::nullopt;
  return DateValue{*d, std::nullopt};
}

// A written year is taken as it stands, even when the date is past, and an impossible date gives
// no value. Without a year, upcoming picks one relative to today.
std::optional<DateValue> month_and_day(int month, int day, const Group& year, const Reading& r) {
  if (year.matched) {
    if (!valid_date(to_int(year), month, day)) return std::nullopt;
    return DateValue{{to_int(year), month, day}, std::nullopt};
  }
  return day_of(upcoming(month, day, r.context.today));
}

// A last day that comes before the first, or that the month does not have, is dropped and the
// first day stands alone: "May 7-5" is just 7 May.
std::optional<DateValue> day_range(int month, int first, int last, const Reading& r) {
  auto a = upcoming(month, first, r.context.today);
  if (!a) return std::nullopt;
  if (last >= first && valid_date(a->year, month, last)) {
    return DateValue{*a, LocalDate{a->year, month, last}};
  }
  return DateValue{*a, std::nullopt};
}

// A range whose ends name their months; the end is in the next year when it
// comes before the start ("Dec 30 - Jan 2").
std::optional<DateValue> months_range(int m1, int d1, int m2, int d2, const Reading& r) {
  auto a = upcoming(m1, d1, r.context.today);
  if (!a) return std::nullopt;
  // For "Dec 30 - Jan 2", month 1 is before month 12, so the end takes the start's year plus one.
  // An end that does not exist in that year is dropped and the start kept.
  int y2 = (m2 < m1 || (m2 == m1 && d2 < d1)) ? a->year + 1 : a->year;
  if (!valid_date(y2, m2, d2)) return DateValue{*a, std::nullopt};
  return DateValue{*a, LocalDate{y2, m2, d2}};
}

// Gives 1 to 4, or -1 for "last", the form that nth_weekday and the recurrence rule take; 0 means
// no ordinal.
int nth_of(std::string_view word) {
  std::string w = lower(word);
  if (w == "last") return -1;
  static constexpr std::array<std::string_view, 4> kWords = {"first", "second", "third", "fourth"};
  for (std::size_t i = 0; i < kWords.size(); ++i) {
    // The second test reads the digit forms: "3rd" begins with '3', which is '1' + 2, so it gives
    // 3.
    if (w == kWords[i] || w[0] == static_cast<char>('1' + i)) return static_cast<int>(i) + 1;
  }
  return 0;
}

// Every weekday named in a list such as "Mon, Wed and Fri".
std::vector<int> weekdays_in(const std::string& list) {
  static const regex word{kWeekday + R"(s?\b)", kIcase};
  std::vector<int> out;
  for (std::sregex_iterator it(list.begin(), list.end(), word), end; it != end; ++it) {
    int wd = english_weekday((*it)[1].str());
    if (wd >= 0) out.push_back(wd);
  }
  return out;
}

// Looks only at the first letter, so the unit must not be empty, and "month" would count as a
// minute. The patterns that feed it allow only minutes, hours, days and weeks.
int unit_minutes(std::string_view unit) {
  char u = static_cast<char>(std::tolower(static_cast<unsigned char>(unit[0])));
  return u == 'h' ? 60 : u == 'd' ? 1440 : u == 'w' ? 7 * 1440 : 1;
}

}  // namespace

// Compares the first three letters, so "Thurs" and "Thursday" both give 3. Monday is 0, and -1
// means no weekday.
int english_weekday(std::string_view name) {
  static constexpr std::array<std::string_view, 7> kNames = {"mon", "tue", "wed", "thu",
                                                             "fri", "sat", "sun"};
  std::string l = lower(name).substr(0, 3);
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (l == kNames[i]) return static_cast<int>(i);
  }
  return -1;
}

// Compares three letters like english_weekday, but counts from 1 and returns 0 for no month.
int english_month(std::string_view name) {
  static constexpr std::array<std::string_view, 12> kNames = {
      "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  std::string l = lower(name).substr(0, 3);
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (l == kNames[i]) return static_cast<int>(i) + 1;
  }
  return 0;
}

// Turns what kCount matched into a number. The position in the word list is the value, which is
// why "zero" has to stay in front.
std::optional<double> english_count(std::string_view word) {
  static constexpr std::array<std::string_view, 13> kWords = {
      "zero",  "one",   "two",  "three", "four",   "five",  "six",
      "seven", "eight", "nine", "ten",   "eleven", "twelve"};
  std::string w = lower(word);
  if (w == "a" || w == "an") return 1;
  if (w == "half an") return 0.5;
  if (w == "a couple of") return 2;
  for (std::size_t i = 0; i < kWords.size(); ++i) {
    if (w == kWords[i]) return static_cast<double>(i);
  }
  if (!w.empty() && std::isdigit(static_cast<unsigned char>(w[0]))) return std::stod(w);
  return std::nullopt;
}

// Order counts within a rank, because the merged list is sorted stably: "day after tomorrow" must
// come before "tomorrow", and the forms with "next" before the bare weekday, or the shorter form
// would match first and leave the rest in the title. A rule that returns no value lets the search
// go on.
const std::vector<DateRule>& english_dates() {
  static const std::vector<DateRule> rules = {
      {"Jan 30 to Feb 2, from Jan 10 - Jan 15", DateRank::kRange,
       regex{"\\b(?:from\\s+)?" + kMonth + R"(\s+(\d{1,2}))" + kOrd +
                 R"(\s*(?:-|–|to|until|till)\s*)" + kMonth + R"(\s+(\d{1,2}))" + kOrd + "\\b",
             kIcase},
       [](const Hit& m, const Reading& r) {
         return months_range(english_month(m[1].str()), to_int(m[2]), english_month(m[3].str()),
                             to_int(m[4]), r);
       }},
      {"30 Jan - 2 Feb", DateRank::kRange,
       regex{R"(\b(?:from\s+)?(\d{1,2}))" + kOrd + "\\s+" + kMonth +
                 R"(\s*(?:-|–|to|until|till)\s*(\d{1,2}))" + kOrd + "\\s+" + kMonth + "\\b",
             kIcase},
       [](const Hit& m, const Reading& r) {
         // The day stands before the month here, so the groups are passed on in swapped order.
         return months_range(english_month(m[2].str()), to_int(m[1]), english_month(m[4].str()),
                             to_int(m[3]), r);
       }},
      {"May 5-7, March 3rd-5th", DateRank::kRange,
       regex{"\\b" + kMonth + R"(\s+(\d{1,2}))" + kOrd + R"(\s*(?:-|–|to|until)\s*(\d{1,2}))" +
                 kOrd + R"(\b(?![:.]\d))",
             kIcase},
       [](const Hit& m, const Reading& r) {
         // The pattern refuses a second number that goes on as a clock time, so "May 5-7:30" is
         // not a range of days; the rule for a single date can still take "May 5".
         return day_range(english_month(m[1].str()), to_int(m[2]), to_int(m[3]), r);
       }},
      {"5-7 May, 3rd-5th March", DateRank::kRange,
       regex{R"(\b(\d{1,2}))" + kOrd + R"(\s*(?:-|–|to)\s*(\d{1,2}))" + kOrd + "\\s+" + kMonth +
                 "\\b",
             kIcase},
       [](const Hit& m, const Reading& r) {
         return day_range(english_month(m[3].str()), to_int(m[1]), to_int(m[2]), r);
       }},
      {"this weekend, next weekend", DateRank::kRange,
       regex{R"(\b(this|next)\s+weekend\b|\bat\s+the\s+weekend\b)", kIcase},
       [](const Hit& m, const Reading& r) -> std::optional<DateValue> {
         LocalDate sat = this_weekday(r.context.today, 5);
         // On a Sunday the weekend has already begun, so it starts yesterday. "Next weekend" then
         // adds seven days to that Saturday, which gives the coming one.
         if (weekday_index(r.context.today) == 6) sat = add_days(r.context.today, -1);
         // "At the weekend" leaves the group unmatched; its text is empty, so it reads like "this
         // weekend".
         if (lower(m[1].str()) == "next") sat = add_days(sat, 7);
         return DateValue{sat, add_days(sat, 1)};
       }},
      {"14 March, 14th of March 2027", DateRank::kExplicit,
       regex{R"(\b(?:on\s+)?(?:the\s+)?(\d{1,2}))" + kOrd + "\\s+(?:of\\s+)?" + kMonth +
                 R"((?:,?\s+(\d{4}))?\b)",
             kIcase},
       [](const Hit& m, const Reading& r) {
         return month_and_day(english_month(m[2].str()), to_int(m[1]), m[3], r);
       }},
      {"March 14, March 14th 2027", DateRank::kExplicit,
       regex{"\\b(?:on\\s+)?" + kMonth + R"(\s+(\d{1,2}))" + kOrd +
                 R"(\b(?![:.]\d)(?:,?\s+(\d{4})\b)?)",
             kIcase},
       [](const Hit& m, const Reading& r) {
         // The pattern rejects a number followed by a colon or full stop and a digit, so "March
         // 14:30" does not become the 14th.
         return month_and_day(english_month(m[1].str()), to_int(m[2]), m[3], r);
       }},
      {"on the 14th", DateRank::kExplicit,
       regex{R"(\b(?:on\s+)?the\s+(\d{1,2})(?:st|nd|rd|th)\b)", kIcase},
       [](const Hit& m, const Reading& r) -> std::optional<DateValue> {
         LocalDate t = r.context.today;
         // Tries this month and the next two, since a month may lack the day or be past it. On 10
         // April "the 31st" skips April and gives 31 May. A number no month has gives no value.
         for (int k = 0; k < 3; ++k) {
           int month = (t.month - 1 + k) % 12 + 1;
           int year = t.year + (t.month - 1 + k) / 12;
           if (valid_date(year, month, to_int(m[1])) &&
               day_number({year, month, to_int(m[1])}) >= day_number(t)) {
             return DateValue{{year, month, to_int(m[1])}, std::nullopt};
           }
         }
         return std::nullopt;
       }},
      {"day after tomorrow", DateRank::kRelative,
       regex{R"(\b(?:the\s+)?day after tomorrow\b)", kIcase},
       [](const Hit&, const Reading& r) { return day_of(add_days(r.context.today, 2)); }},
      {"tomorrow, tmrw", DateRank::kRelative, regex{R"(\b(?:tomorrow|tmrw|tmr)\b)", kIcase},
       [](const Hit&, const Reading& r) { return day_of(add_days(r.context.today, 1)); }},
      {"today", DateRank::kRelative, regex{R"(\btoday\b)", kIcase},
       [](const Hit&, const Reading& r) { return day_of(r.context.today); }},
      {"Friday next week", DateRank::kWeekday,
       regex{"\\b(?:on\\s+)?" + kWeekday + R"(\s+next\s+week\b)", kIcase},
       [](const Hit& m, const Reading& r) {
         // "Friday next week" and "next Friday" go through the same function and mean the same
         // day.
         return day_of(next_week_weekday(r.context.today, english_weekday(m[1].str())));
       }},
      {"next Friday", DateRank::kWeekday,
       regex{"\\b(?:on\\s+)?next\\s+" + kWeekday + "\\b", kIcase},
       [](const Hit& m, const Reading& r) {
         return day_of(next_week_weekday(r.context.today, english_weekday(m[1].str())));
       }},
      {"this Friday, on Friday, Fri", DateRank::kWeekday,
       regex{"\\b(?:on\\s+)?(?:this\\s+(?:coming\\s+)?)?" + kWeekday + "\\b", kIcase},
       [](const Hit& m, const Reading& r) -> std::optional<DateValue> {
         // The last value marks a bare weekday. It allows parse to move the date on by a week when
         // it falls on today and the time has passed; the forms with "next" do not set it.
         return DateValue{this_weekday(r.context.today, english_weekday(m[1].str())), std::nullopt,
                          true};
       }},
  };
  return rules;
}

// Only times that English words or am/pm make clear, or that follow "at". Others, such as a plain
// "15:00", are left to the numeric table, which read_time tries last. Minutes that were not
// written reach clock through an unmatched group, so to_int has to read that as 0.
const std::vector<TimeRule>& english_times() {
  static const std::vector<TimeRule> rules = {
      {"3pm, 3:30 p.m., at 3.30pm",
       regex{R"(\b(?:at\s+)?(\d{1,2})(?:[:.](\d{2}))?\s*([ap])\.?\s?m\b\.?)", kIcase},
       [](const Hit& m) { return clock(to_int(m[1]), to_int(m[2]), m[3].str() + "m"); }},
      {"noon, midday", regex{R"(\b(?:at\s+)?(?:12\s+)?(?:noon|midday)\b)", kIcase},
       [](const Hit&) -> std::optional<TimeValue> {
         // Marked pm so that settle leaves it at 720 whatever part of the day is named.
         return TimeValue{12 * 60, Meridiem::kPm};
       }},
      {"midnight", regex{R"(\b(?:at\s+)?midnight\b)", kIcase},
       [](const Hit&) -> std::optional<TimeValue> {
         // Minute 0 of a day. As an end it is moved on by parse: "9pm until midnight" gives 1260
         // and 0 + 1440. As a start with no date it falls on tomorrow, because today's midnight
         // has passed.
         return TimeValue{0, Meridiem::kAm};
       }},
      {"3 o'clock", regex{R"(\b(?:at\s+)?(\d{1,2})\s*o'?clock\b)", kIcase},
       [](const Hit& m) -> std::optional<TimeValue> {
         auto t = clock(to_int(m[1]), 0, "");
         // Marks an hour without am or pm, so that settle may move it to the afternoon: 3 becomes
         // 15:00, while 10 stays 10:00.
         if (t) t->bare_hour = true;
         return t;
       }},
      {"at 3", regex{R"(\bat\s+(\d{1,2})\b(?![:/.\d]))", kIcase},
       [](const Hit& m) -> std::optional<TimeValue> {
         // The pattern refuses a following colon, slash, full stop or digit, so "at 3:30" is left
         // whole for the numeric rules and not cut down to 3.
         auto t = clock(to_int(m[1]), 0, "");
         if (t) t->bare_hour = true;
         return t;
       }},
  };
  return rules;
}

// Groups 2 to 4 are the start's hour, minutes and a or p; groups 5 to 7 are the same for the end.
// Group 1 only notes "from".
const std::vector<RangeRule>& english_ranges() {
  static const std::vector<RangeRule> rules = {
      {"3-4pm, 10:00-11:30, from 3 to 5pm",
       regex{
           R"(\b(from\s+)?(\d{1,2})(?:[:.](\d{2}))?\s*(?:([ap])\.?m\.?)?\s*(?:-|–|—|to|until|till)\s*(\d{1,2})(?:[:.](\d{2}))?\s*(?:([ap])\.?m\b\.?)?(?![\d:])(?!\s*(?:people|persons|guests|players|hours?|hrs?|h\b|days?|weeks?|months?|mins?|minutes?|km|miles?|kg|%|x\b)))",
           kIcase},
       [](const Hit& m) -> std::optional<std::pair<TimeValue, TimeValue>> {
         // Two bare numbers count as hours ("Lunch 12-1") unless a unit follows
         // them ("2-3 people", "3-4 days"), which the pattern rules out.
         std::string mer1 = m[4].matched ? m[4].str() + "m" : "";
         // The pattern captures just the letter a or p, so the m is added back for clock.
         std::string mer2 = m[7].matched ? m[7].str() + "m" : "";
         // "3-4pm": the start shares the end's meridiem unless that would put it after the end.
         if (mer1.empty() && !mer2.empty()) {
           // In "3-4pm" a start at 15:00 (900) is not after 16:00 (960), so it takes pm. In
           // "11-1pm" it would be 23:00 (1380), after 13:00 (780), so the 11 keeps no meridiem and
           // settles at 11:00.
           auto guess = clock(to_int(m[2]), to_int(m[3]), mer2);
           auto end = clock(to_int(m[5]), to_int(m[6]), mer2);
           if (guess && end && guess->minutes <= end->minutes) mer1 = mer2;
         }
         auto a = clock(to_int(m[2]), to_int(m[3]), mer1);
         auto b = clock(to_int(m[5]), to_int(m[6]), mer2);
         // An hour or minute that clock refuses drops the whole range, and read_time searches on
         // behind it.
         if (!a || !b) return std::nullopt;
         // Only a number without minutes and without am or pm is bare. In "Lunch 12-1" the 12
         // stays 720 and the 1 (60) settles to 780, so lunch is 12:00 to 13:00. Written minutes,
         // as in "10:00-11:30", are not guessed at.
         if (mer1.empty() && !m[3].matched) a->bare_hour = true;
         if (mer2.empty() && !m[6].matched) b->bare_hour = true;
         return std::pair{*a, *b};
       }},
  };
  return rules;
}

// Each entry gives the meridiem for a clock that names none, the start in minutes when there is no
// clock, and whether the words mean today. The two-blank test works because normalise has reduced
// runs of blanks to one, so a wider gap shows that something was removed there.
const std::vector<DayPartRule>& english_day_parts() {
  static const std::vector<DayPartRule> rules = {
      {"tonight", regex{R"(\b(?:tonight|tonite)\b)", kIcase}, Meridiem::kPm, 19 * 60, true},
      {"this morning", regex{R"(\bthis\s+morning\b)", kIcase}, Meridiem::kAm, 9 * 60, true},
      {"this afternoon", regex{R"(\bthis\s+afternoon\b)", kIcase}, Meridiem::kPm, 14 * 60, true},
      {"this evening", regex{R"(\bthis\s+evening\b)", kIcase}, Meridiem::kPm, 19 * 60, true},
      // The bare words only next to a removed date ("tomorrow morning", "Friday
      // evening"): "Parents evening" is a title.
      {"in the morning, tomorrow morning", regex{R"((?:\bin\s+the\s+|\s{2,}|^)morning\b)", kIcase},
       Meridiem::kAm, 9 * 60, false},
      {"in the afternoon", regex{R"((?:\bin\s+the\s+|\s{2,}|^)afternoon\b)", kIcase}, Meridiem::kPm,
       14 * 60, false},
      {"in the evening", regex{R"((?:\bin\s+the\s+|\s{2,}|^)evening\b)", kIcase}, Meridiem::kPm,
       19 * 60, false},
      {"at night", regex{R"((?:\bat\s+|\s{2,}|^)night\b)", kIcase}, Meridiem::kPm, 20 * 60, false},
  };
  return rules;
}

// The form with hours and minutes must stay first: in "for 2h 30" the general rule would take "for
// 2h" and leave the 30 behind.
const std::vector<LengthRule>& english_lengths() {
  static const std::vector<LengthRule> rules = {
      {"for 2h30", regex{R"(\bfor\s+(\d{1,2})\s*h\s*(\d{1,2})\s*(?:m|min|mins)?\b)", kIcase},
       [](const Hit& m) -> std::optional<int> { return to_int(m[1]) * 60 + to_int(m[2]); }},
      {"for 45 min, for two hours, for an hour",
       regex{"\\bfor\\s+" + kCount + R"(\s*(minutes?|mins?|m|hours?|hrs?|h)\b)", kIcase},
       [](const Hit& m) -> std::optional<int> {
         auto n = english_count(m[1].str());
         if (!n) return std::nullopt;
         // The product is cut to whole minutes: "half an" times 60 gives 30, and "1.5 hours" gives
         // 90.
         return static_cast<int>(*n * unit_minutes(m[2].str()));
       }},
      {"90-minute", regex{R"(\b(\d{1,3}(?:\.\d)?)-(minute|min|hour|hr)\b)", kIcase},
       [](const Hit& m) -> std::optional<int> {
         // The group holds digits with at most one decimal, so std::stod cannot fail here:
         // "1.5-hour" gives 90.
         return static_cast<int>(std::stod(m[1].str()) * unit_minutes(m[2].str()));
       }},
  };
  return rules;
}

const std::vector<OffsetRule>& english_offsets() {
  static const std::vector<OffsetRule> rules = {
      {"in 2 hours, in half an hour, in three days, in a week",
       regex{"\\bin\\s+" + kCount + R"(\s*(minutes?|mins?|hours?|hrs?|h|days?|weeks?)\b)", kIcase},
       [](const Hit& m) -> std::optional<Offset> {
         auto n = english_count(m[1].str());
         if (!n) return std::nullopt;
         int unit = unit_minutes(m[2].str());
         // Days and weeks are returned as days, so "in a week" becomes 7 days and sets no clock
         // time, which makes the event all-day unless a time or part of the day is given. Shorter
         // units are returned as minutes, which parse counts from the present time. Fractions of a
         // day are cut off.
         if (unit >= 1440) return Offset{0, static_cast<int>(*n * unit / 1440)};
         return Offset{static_cast<int>(*n * unit), 0};
       }},
  };
  return rules;
}

// Values are given as frequency, interval, weekdays, ordinal of the weekday and day of the month;
// an empty list or 0 means not given. Specific forms come before general ones: "every month on the
// 15th" has to be tried before "every month", which would otherwise match and lose the day.
const std::vector<RepeatRule>& english_repeats() {
  static const std::vector<RepeatRule> rules = {
      {"every first Tuesday (of the month), the last Friday of every month",
       regex{R"(\b(?:every|each|on\s+the|the)\s+)" + kNth + "\\s+" + kWeekday +
                 R"((?:\s+of\s+(?:the|every|each)\s+month)?\b)",
             kIcase},
       [](const Hit& m) -> std::optional<Repeat> {
         // The pattern also fits "on the first Tuesday", which need not repeat. Without "every" or
         // "each" somewhere in the match it is refused, and the text stays for the later readers.
         if (lower(m[0].str()).find("every") == std::string::npos &&
             lower(m[0].str()).find("each") == std::string::npos) {
           return std::nullopt;
         }
         return Repeat{"MONTHLY", 1, {english_weekday(m[2].str())}, nth_of(m[1].str()), 0};
       }},
      {"every month on the 15th",
       regex{
           R"(\bevery\s+month\s+on\s+the\s+(\d{1,2})(?:st|nd|rd|th)\b|\bon\s+the\s+(\d{1,2})(?:st|nd|rd|th)\s+of\s+every\s+month\b)",
           kIcase},
       [](const Hit& m) -> std::optional<Repeat> {
         // The two word orders have a group each, and only the one that matched holds the day.
         return Repeat{"MONTHLY", 1, {}, 0, m[1].matched ? to_int(m[1]) : to_int(m[2])};
       }},
      // Only "every" is taken: the part of the day is read as one.
      {"every morning, every evening",
       regex{R"(\bevery(?=\s+(?:morning|afternoon|evening|night)\b))", kIcase},
       [](const Hit&) -> std::optional<Repeat> {
         // The lookahead leaves "morning" in the text, and blanking "every" leaves the gap that
         // the bare day-part words need. The day-part step then supplies the time, 9:00 for a
         // morning.
         return Repeat{"DAILY", 1, {}, 0, 0};
       }},
      {"every weekday", regex{R"(\bevery\s+(?:work\s*day|weekday|business\s+day)\b)", kIcase},
       [](const Hit&) -> std::optional<Repeat> {
         return Repeat{"WEEKLY", 1, {0, 1, 2, 3, 4}, 0, 0};
       }},
      {"every (other) Monday, every Mon, Wed and Fri",
       regex{R"(\bevery\s+(other\s+)?)" + kWeekdayWord + R"((?:\s*(?:,|and|&)\s*)" + kWeekdayWord +
                 ")*\\b",
             kIcase},
       [](const Hit& m) -> std::optional<Repeat> {
         // The whole match is scanned again for its weekdays, because a repeated part of a regex
         // keeps only its last round. "Other" doubles the interval.
         return Repeat{"WEEKLY", m[1].matched ? 2 : 1, weekdays_in(m[0].str()), 0, 0};
       }},
      {"every day, every other week, every 3 months",
       regex{R"(\bevery\s+(other\s+|\d{1,2}\s+)?(day|week|fortnight|month|year)s?\b)", kIcase},
       [](const Hit& m) -> std::optional<Repeat> {
         std::string unit = lower(m[2].str());
         // No word before the unit means 1, a number stands for itself and "other" means 2. The
         // group includes the blanks after the number, so to_int has to stop at them.
         int interval = !m[1].matched                                             ? 1
                        : std::isdigit(static_cast<unsigned char>(m[1].str()[0])) ? to_int(m[1])
                                                                                  : 2;
         if (unit == "fortnight") return Repeat{"WEEKLY", 2, {}, 0, 0};
         std::string freq = unit == "day"     ? "DAILY"
                            : unit == "week"  ? "WEEKLY"
                            : unit == "month" ? "MONTHLY"
                                              : "YEARLY";
         // Refuses "every 0 days", as a recurrence interval must be at least 1.
         if (interval < 1) return std::nullopt;
         // No weekday is given, so for "every week" rrule fills in the weekday of the start.
         return Repeat{freq, interval, {}, 0, 0};
       }},
  };
  return rules;
}

const std::regex& english_all_day() {
  static const regex re{R"(\ball[- ]day\b)", kIcase};
  return re;
}

}  // namespace ferrowin::cloud::capture::rules
