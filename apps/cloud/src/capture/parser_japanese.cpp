// Japanese words for dates, times, parts of the day, lengths, offsets and repeats.
#include <array>
#include <cctype>

#include "capture/parser_rules.hpp"

namespace ferrowin::cloud::capture::rules {
namespace {

using std::regex;

// One capture group, so each pattern built from this or from kWeekday gains a group: m[1] in the
// weekday rules, m[3] in the monthly repeat. The days are alternatives rather than a bracket class
// because std::regex works on bytes and each kanji is three bytes in UTF-8.
const std::string kDay = "(月|火|水|木|金|土|日)";
// A weekday written out: 金曜日, 金曜, or the bare kanji in brackets.
const std::string kWeekday = kDay + "曜(?:日)?";
// Captures nothing, so the group numbers on both sides of the range pattern stay as written.
const std::string kTilde = "(?:〜|-|–|から)";

// Wraps a single day. An empty date passes through as empty, so a rule whose day does not exist
// yields no value.
std::optional<DateValue> day_of(std::optional<LocalDate> d) {
  if (!d) return std::nullopt;
  return DateValue{*d, std::nullopt};
}

// 午前/午後 and the hour; 午後12時 is noon, 午前12時 midnight. Without them 1時
// to 6時 is the afternoon, as people say 3時 for 15:00; 7時 could be either
// and stays the morning.
std::optional<TimeValue> ja_clock(const Group& part, int hour, int minute) {
  if (minute < 0 || minute > 59) return std::nullopt;
  if (!part.matched) {
    auto t = clock(hour, minute, "");
    if (t && hour >= 1 && hour <= 6) t->bare_hour = true;
    return t;
  }
  // After 午前 or 午後 the hour is on the 12-hour clock: 午後15時 gives nothing.
  if (hour > 12) return std::nullopt;
  bool pm = part.str() == "午後";
  // Hour 0 is passed on as 12, which has the same meaning on the am/pm clock: 午後0時 becomes 12 pm,
  // noon, and 午前0時 becomes 12 am, midnight.
  return clock(hour == 0 ? 12 : hour, minute, pm ? "pm" : "am");
}

// The digits group sits inside the group for 半, so 10時30分 matches both and the digits must be
// tested first. 3時半 matches only the outer one and gives 30; plain 3時 gives 0.
int ja_minute(const Group& half, const Group& minutes) {
  if (minutes.matched) return to_int(minutes);
  return half.matched ? 30 : 0;
}

// Weekday numbers in text order, repeats kept: 月・水・金曜 gives 0, 2, 4. Separators and 曜 are no
// weekday and fall away.
std::vector<int> weekdays_in(const std::string& text) {
  std::vector<int> out;
  // No step in the loop header: next_cp moves i to the next character, while `at` keeps the start
  // of the current one.
  for (std::size_t i = 0; i < text.size();) {
    std::size_t at = i;
    char32_t cp = next_cp(text, i);
    std::string one;
    append_utf8(one, cp);
    // 日 after a digit is a day of the month, after 曜 the end of 月曜日.
    int wd = japanese_weekday(one);
    bool after_digit = at > 0 && std::isdigit(static_cast<unsigned char>(text[at - 1]));
    // 曜 takes three bytes in UTF-8, hence the step back of 3. In 日曜日 the first 日 counts and the
    // last does not, giving a single 6.
    bool after_yo = at >= 3 && text.compare(at - 3, 3, "曜") == 0;
    if (wd >= 0 && !after_digit && !after_yo) out.push_back(wd);
  }
  return out;
}

}  // namespace

// The position in the list is the weekday number, 0 for Monday, so the order must not change. Only
// the bare kanji matches: 月曜 gives -1.
int japanese_weekday(std::string_view kanji) {
  static constexpr std::array<std::string_view, 7> kNames = {"月", "火", "水", "木",
                                                             "金", "土", "日"};
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kanji == kNames[i]) return static_cast<int>(i);
  }
  return -1;
}

// The patterns are compiled once, on the first call. Order matters where one pattern fits inside
// another's text: 来週の金曜 also occurs in 再来週の金曜, and 1月8日 in 2027年1月8日, so the longer form stands
// first.
const std::vector<DateRule>& japanese_dates() {
  static const std::vector<DateRule> rules = {
      {"5月5日〜7日, 5月30日から6月2日まで", DateRank::kRange,
       regex{R"((\d{1,2})月(\d{1,2})日\s*)" + kTilde +
             R"(\s*(?:(\d{1,2})月)?(\d{1,2})日(?:まで)?)"},
       [](const Hit& m, const Reading& r) -> std::optional<DateValue> {
         int mo = to_int(m[1]);
         auto a = upcoming(mo, to_int(m[2]), r.context.today);
         if (!a) return std::nullopt;
         // An end without a month borrows the start's: 5月5日〜7日 ends on 7 May.
         int mo2 = m[3].matched ? to_int(m[3]) : mo;
         // An end month before the start month lies in the next year: 12月30日〜1月2日 ends in the year
         // after the one found for 30 December.
         int y2 = mo2 < mo ? a->year + 1 : a->year;
         if (valid_date(y2, mo2, to_int(m[4])) &&
             day_number({y2, mo2, to_int(m[4])}) >= day_number(*a)) {
           return DateValue{*a, LocalDate{y2, mo2, to_int(m[4])}};
         }
         // An end that is no date or comes before the start is dropped and the start kept: 5月7日〜5日
         // reads as 7 May alone.
         return DateValue{*a, std::nullopt};
       }},
      {"2027年1月8日", DateRank::kExplicit, regex{R"((\d{4})年\s*(\d{1,2})月\s*(\d{1,2})日)"},
       [](const Hit& m, const Reading&) -> std::optional<DateValue> {
         // The written year is taken as it stands, even when the date has passed.
         if (!valid_date(to_int(m[1]), to_int(m[2]), to_int(m[3]))) return std::nullopt;
         return DateValue{{to_int(m[1]), to_int(m[2]), to_int(m[3])}, std::nullopt};
       }},
      {"1月8日", DateRank::kExplicit, regex{R"((\d{1,2})月\s*(\d{1,2})日)"},
       [](const Hit& m, const Reading& r) {
         return day_of(upcoming(to_int(m[1]), to_int(m[2]), r.context.today));
       }},
      {"来月5日, 今月20日", DateRank::kExplicit, regex{R"((来月|今月)\s*(\d{1,2})日)"},
       [](const Hit& m, const Reading& r) -> std::optional<DateValue> {
         LocalDate t = r.context.today;
         int month = t.month;
         int year = t.year;
         if (m[1].str() == "来月") {
           // December wraps to January: 12 % 12 + 1 is 1, and only then does the year go up.
           // November gives 12 in the same year.
           month = month % 12 + 1;
           if (month == 1) ++year;
         }
         // A day the month lacks, such as the 31st of a 30-day month, gives nothing instead of
         // rolling over. 今月 with a day already past stays in this month.
         if (!valid_date(year, month, to_int(m[2]))) return std::nullopt;
         return DateValue{{year, month, to_int(m[2])}, std::nullopt};
       }},
      {"明後日, あさって", DateRank::kRelative, regex{"明後日|あさって"},
       [](const Hit&, const Reading& r) { return day_of(add_days(r.context.today, 2)); }},
      {"明日, あした", DateRank::kRelative, regex{"明日|あした|あす"},
       [](const Hit&, const Reading& r) { return day_of(add_days(r.context.today, 1)); }},
      {"今日, 本日", DateRank::kRelative, regex{"今日|本日|きょう"},
       [](const Hit&, const Reading& r) { return day_of(r.context.today); }},
      {"再来週の金曜", DateRank::kWeekday, regex{"再来週(?:の)?" + kWeekday},
       [](const Hit& m, const Reading& r) {
         return day_of(
             add_days(next_week_weekday(r.context.today, japanese_weekday(m[1].str())), 7));
       }},
      {"来週金曜, 来週の金曜日", DateRank::kWeekday, regex{"来週(?:の)?" + kDay + "(?:曜(?:日)?)?"},
       [](const Hit& m, const Reading& r) {
         return day_of(next_week_weekday(r.context.today, japanese_weekday(m[1].str())));
       }},
      {"今週の金曜, 金曜日, 金曜", DateRank::kWeekday, regex{"(?:今週(?:の)?)?" + kWeekday},
       [](const Hit& m, const Reading& r) -> std::optional<DateValue> {
         // The trailing true marks a bare weekday, which may still move on a week once its time
         // today is past.
         return DateValue{this_weekday(r.context.today, japanese_weekday(m[1].str())), std::nullopt,
                          true};
       }},
      {"(金)", DateRank::kWeekday, regex{R"(\()" + kDay + R"(\))"},
       [](const Hit& m, const Reading& r) -> std::optional<DateValue> {
         return DateValue{this_weekday(r.context.today, japanese_weekday(m[1].str())), std::nullopt,
                          true};
       }},
  };
  return rules;
}

const std::vector<TimeRule>& japanese_times() {
  // 時(?!間) refuses 2時間, which is a length and not two o'clock. The colon form requires 午前 or 午後; a
  // plain 15:30 belongs to the numeric table.
  static const std::vector<TimeRule> rules = {
      {"午後3時半, 10時30分, 15時", regex{R"((午前|午後)?\s*(\d{1,2})時(?!間)(半|(\d{1,2})分)?)"},
       [](const Hit& m) { return ja_clock(m[1], to_int(m[2]), ja_minute(m[3], m[4])); }},
      {"午後3:30", regex{R"((午前|午後)\s*(\d{1,2}):(\d{2}))"},
       [](const Hit& m) { return ja_clock(m[1], to_int(m[2]), to_int(m[3])); }},
      {"正午", regex{"正午"},
       [](const Hit&) -> std::optional<TimeValue> {
         return TimeValue{12 * 60, Meridiem::kPm};
       }},
  };
  return rules;
}

const std::vector<RangeRule>& japanese_ranges() {
  // Two times joined by 〜 or から…まで are read by the general range joiner.
  static const std::vector<RangeRule> rules;
  return rules;
}

const std::vector<DayPartRule>& japanese_day_parts() {
  // 今夜 must come before 夜, and 午前中 before 午前, or the shorter pattern could take part of the longer
  // word. The lookaheads consume nothing, so the digits or particle after 夜 stay in the text for
  // later rules.
  static const std::vector<DayPartRule> rules = {
      {"今夜, 今晩", regex{"今夜|今晩"}, Meridiem::kPm, 19 * 60, true},
      {"今朝", regex{"今朝"}, Meridiem::kAm, 8 * 60, true},
      {"夕方", regex{"夕方"}, Meridiem::kPm, 17 * 60, false},
      // 夜, 朝 and 昼 alone or before a clock; in 朝礼 or 夜景 they are part of a word.
      {"晩7時", regex{R"(晩(?=\s|\d|$|に|の|から))"}, Meridiem::kPm, 19 * 60, false},
      {"夜8時", regex{R"(夜(?=\s|\d|$|に|の|から))"}, Meridiem::kPm, 19 * 60, false},
      {"朝9時", regex{R"(朝(?=\s|\d|$|に|の|から))"}, Meridiem::kAm, 8 * 60, false},
      {"昼", regex{R"(昼(?=\s|\d|$|に|の|から))"}, Meridiem::kPm, 12 * 60, false},
      // Only without a clock: 午後3時 is read by the time table.
      {"午後 (alone)", regex{R"(午後(?!\s*\d))"}, Meridiem::kPm, 14 * 60, false},
      {"午前中", regex{"午前中"}, Meridiem::kAm, 9 * 60, false},
      {"午前 (alone)", regex{R"(午前(?!\s*\d))"}, Meridiem::kAm, 10 * 60, false},
  };
  return rules;
}

const std::vector<LengthRule>& japanese_lengths() {
  static const std::vector<LengthRule> rules = {
      {"2時間, 1時間半", regex{R"((\d{1,3}(?:\.\d{1,2})?)時間(半)?)"},
       [](const Hit& m) -> std::optional<int> {
         // 1.5時間 and 1時間半 both give 90. The cast drops a part of a minute: 0.33時間 is 19.8 and
         // becomes 19.
         return static_cast<int>(std::stod(m[1].str()) * 60) + (m[2].matched ? 30 : 0);
       }},
      {"45分, 30分間", regex{R"((\d{1,4})分(?:間)?)"},
       [](const Hit& m) -> std::optional<int> { return to_int(m[1]); }},
  };
  return rules;
}

const std::vector<OffsetRule>& japanese_offsets() {
  // The length patterns also match the 2時間 in 2時間後, so offsets have to be taken before lengths.
  // Hours and minutes go into the minutes field, days and weeks into days.
  static const std::vector<OffsetRule> rules = {
      {"2時間後, 1時間半後", regex{R"((\d{1,3})時間(半)?後)"},
       [](const Hit& m) -> std::optional<Offset> {
         return Offset{to_int(m[1]) * 60 + (m[2].matched ? 30 : 0), 0};
       }},
      {"30分後", regex{R"((\d{1,4})分後)"},
       [](const Hit& m) -> std::optional<Offset> {
         return Offset{to_int(m[1]), 0};
       }},
      {"3日後", regex{R"((\d{1,3})日後)"},
       [](const Hit& m) -> std::optional<Offset> {
         return Offset{0, to_int(m[1])};
       }},
      {"2週間後", regex{R"((\d{1,2})週間後)"},
       [](const Hit& m) -> std::optional<Offset> {
         return Offset{0, 7 * to_int(m[1])};
       }},
  };
  return rules;
}

const std::vector<RepeatRule>& japanese_repeats() {
  // The bare words come last, since 毎週 would otherwise match at the front of 毎週月曜 and lose the
  // weekday.
  static const std::vector<RepeatRule> rules = {
      {"毎月第2火曜, 毎月最終金曜", regex{"毎月(?:の)?(?:第(\\d)|(最終))" + kWeekday},
       [](const Hit& m) -> std::optional<Repeat> {
         // With 最終 the digit group is unmatched, so it is not converted; -1 stands for the last
         // one. 第0 and 第6 or higher give nothing.
         int nth = m[2].matched ? -1 : to_int(m[1]);
         if (nth == 0 || nth > 5) return std::nullopt;
         return Repeat{"MONTHLY", 1, {japanese_weekday(m[3].str())}, nth, 0};
       }},
      {"毎月15日", regex{R"(毎月(?:の)?(\d{1,2})日)"},
       [](const Hit& m) -> std::optional<Repeat> {
         return Repeat{"MONTHLY", 1, {}, 0, to_int(m[1])};
       }},
      // Only 毎 is taken: 朝, 晩 and 夜 are read as the part of the day.
      {"毎朝, 毎晩", regex{"毎(?=朝|晩|夜)"},
       [](const Hit&) -> std::optional<Repeat> {
         return Repeat{"DAILY", 1, {}, 0, 0};
       }},
      {"平日毎日, 毎平日", regex{"平日(?:は)?毎日|毎平日|平日毎"},
       [](const Hit&) -> std::optional<Repeat> {
         return Repeat{"WEEKLY", 1, {0, 1, 2, 3, 4}, 0, 0};
       }},
      {"毎週月曜, 隔週水曜, 毎週月・水・金曜",
       regex{"(毎週|隔週)(?:の)?((?:(?:月|火|水|木|金|土|日)(?:曜(?:日)?)?(?:と|・|、|,)?)+)"},
       [](const Hit& m) -> std::optional<Repeat> {
         // The pattern spells the days out without kDay because a repeated capture group keeps
         // only its last match; m[2] has to hold the whole run for weekdays_in to split.
         return Repeat{"WEEKLY", m[1].str() == "隔週" ? 2 : 1, weekdays_in(m[2].str()), 0, 0};
       }},
      {"毎日, 毎週, 隔週, 毎月, 毎年", regex{"(毎日|毎週|隔週|毎月|毎年)"},
       [](const Hit& m) -> std::optional<Repeat> {
         const std::string& w = m[1].str();
         if (w == "毎日") return Repeat{"DAILY", 1, {}, 0, 0};
         if (w == "毎週") return Repeat{"WEEKLY", 1, {}, 0, 0};
         if (w == "隔週") return Repeat{"WEEKLY", 2, {}, 0, 0};
         if (w == "毎月") return Repeat{"MONTHLY", 1, {}, 0, 0};
         // Only 毎年 can reach this line, as the pattern admits no sixth word.
         return Repeat{"YEARLY", 1, {}, 0, 0};
       }},
  };
  return rules;
}

const std::regex& japanese_all_day() {
  static const regex re{"終日|一日中"};
  return re;
}

}  // namespace ferrowin::cloud::capture::rules
