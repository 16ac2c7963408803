// The phrase reader. Every recogniser finds its span in the working text and
// blanks it (same byte length, so later offsets stay valid); what survives is the
// title. Forms read, first match wins within each group:
//   dates   "May 5-7", "5月5日〜7日" (all-day ranges), "2026-05-05", "5/5",
//           "May 5", "5 May", "5月5日", today/tomorrow/day after tomorrow,
//           今日/明日/明後日, "next Friday", "来週金曜", "Friday", "金曜(日)", "(金)"
//   times   ranges "3-4pm", "15:00-16:30", "3pm to 5pm", "15時〜17時";
//           "3pm", "3:30 pm", "15:30", "noon", "正午", "midnight",
//           "午後3時半", "10時30分", and "at 3" (1-7 is afternoon)
//   lengths "for 45 min", "for 2 hours", "2時間", "30分間"
//   zones   an alias right after a time: "3pm ET", "10時 JST"
//   people  e-mail addresses, "with A, B and C", "w/ A", "Aさん(と)"
//   places  "at X", "@ X", "Xで"
#include "capture/parser.hpp"

#include <date/date.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <map>
#include <regex>

namespace ferrowin::cloud::capture {
namespace {

using std::regex;
using std::smatch;
constexpr auto kIcase = std::regex::ECMAScript | std::regex::icase;

// ---- text helpers -------------------------------------------------------

std::string lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values, and UTF-8 bytes above 0x7F are negative where char
  // is signed, hence the cast.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string trim(std::string_view s) {
  // Looks for the plain space alone, which is enough after normalise() and blank(): both write no
  // other kind of blank. Text made of spaces gives an empty string.
  auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

// The lead byte tells the length and each following byte carries six bits. 日 is U+65E5, so it
// takes the three-byte branch and becomes E6 97 A5.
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
  // The caller must keep `i` below s.size(). The number of leading one bits gives the sequence
  // length; 0 marks a byte that cannot start a character.
  auto b = static_cast<unsigned char>(s[i]);
  int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  // Keeps the payload bits of the lead byte: for three bytes the mask is 0x7F >> 3 = 0x0F.
  char32_t cp = len == 1 ? b : b & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    // A broken sequence skips one byte, not `len`, so a valid character that starts inside it is
    // still found.
    if ((c & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += len;
  return cp;
}

// Start of the code point that ends right before `i`.
std::size_t prev_cp_start(std::string_view s, std::size_t i) {
  if (i == 0) return 0;
  // Steps back over continuation bytes (10xxxxxx) until a lead byte or the start of the text.
  --i;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

// The range must lie inside the string; nothing here checks it. Spaces also act as a mark:
// normalise() leaves single spaces, so two in a row show where a span was removed.
void blank(std::string& s, std::size_t pos, std::size_t len) {
  std::fill(s.begin() + static_cast<std::ptrdiff_t>(pos),
            s.begin() + static_cast<std::ptrdiff_t>(pos + len), ' ');
}

// One capture group of a match, copied out so the subject can change.
struct Group {
  // A std::smatch points into the searched string, so after blank() its groups would read as
  // spaces. The text is therefore copied.
  std::string text;
  bool matched = false;
  const std::string& str() const { return text; }
};

struct Hit {
  std::vector<Group> groups;
  std::size_t position = 0;
  std::size_t length = 0;
  // Group 0 is the whole match, the others follow the pattern's numbering. at() throws on a number
  // the pattern does not have.
  const Group& operator[](std::size_t i) const { return groups.at(i); }
};

Hit hit_of(const smatch& m) {
  Hit h;
  for (const auto& g : m) h.groups.push_back({g.str(), g.matched});
  h.position = static_cast<std::size_t>(m.position(0));
  h.length = static_cast<std::size_t>(m.length(0));
  return h;
}

// The first match of `re` in `s`, blanked out of `s`.
std::optional<Hit> take(std::string& s, const regex& re) {
  smatch m;
  if (!std::regex_search(s, m, re)) return std::nullopt;
  // Copied before the blanking on the next line. The span is gone from `s` even when the caller
  // then finds the numbers invalid, so callers that want to keep rejected text search by hand
  // instead, as for slash dates and time ranges.
  Hit h = hit_of(m);
  blank(s, h.position, h.length);
  return h;
}

// A group that took no part counts as 0, which is what missing minutes should mean. The patterns
// pass at most four digits, so stoi cannot overflow.
int to_int(const Group& g) { return g.matched && !g.text.empty() ? std::stoi(g.text) : 0; }
int to_int(const std::ssub_match& g) { return g.matched ? std::stoi(g.str()) : 0; }

// ---- calendar helpers ---------------------------------------------------

date::sys_days days_of(LocalDate d) {
  // Needs a real calendar date; values read from text go through valid_date() first.
  return date::sys_days{date::year{d.year} / date::month{static_cast<unsigned>(d.month)} /
                        date::day{static_cast<unsigned>(d.day)}};
}

LocalDate date_of(date::sys_days d) {
  date::year_month_day ymd{d};
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

// Counts in days, so month ends and leap years come out right: 2026-12-31 plus 1 is 2027-01-01.
LocalDate add_days(LocalDate d, int n) { return date_of(days_of(d) + date::days{n}); }

bool valid_date(int y, int m, int d) {
  // The plain range test comes first so that the casts to unsigned below get small positive
  // numbers. ok() then handles month lengths and leap years.
  if (m < 1 || m > 12 || d < 1 || d > 31) return false;
  return date::year_month_day{date::year{y}, date::month{static_cast<unsigned>(m)},
                              date::day{static_cast<unsigned>(d)}}
      .ok();
}

// Month and day without a year: this year, or next year once the day has passed.
std::optional<LocalDate> upcoming(int month, int day, LocalDate today) {
  // With today at 2026-05-06, "5/6" stays in 2026 and "5/5" becomes 2027-05-05. February 29 gives
  // nothing when neither of the two years is a leap year, and so does an impossible day such as
  // 4/31.
  for (int y : {today.year, today.year + 1}) {
    if (!valid_date(y, month, day)) continue;
    LocalDate d{y, month, day};
    if (days_of(d) >= days_of(today)) return d;
  }
  return std::nullopt;
}

// 0 = Monday.
int weekday_index(LocalDate d) {
  // The library counts from Sunday = 0. Adding 6 modulo 7 turns Monday (1) into 0 and Sunday (0)
  // into 6.
  return static_cast<int>((date::weekday{days_of(d)}.c_encoding() + 6) % 7);
}

std::string format_date(LocalDate d) {
  std::array<char, 16> buf{};
  std::snprintf(buf.data(), buf.size(), "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf.data();
}

std::string format_wall(LocalDate d, int minutes) {
  // `minutes` counts from midnight of `d`, must not be negative and may run past the day: 1470
  // moves to the next day and leaves 30, giving 00:30. The result has no offset; the zone travels
  // separately in the draft.
  d = add_days(d, minutes / 1440);
  minutes %= 1440;
  std::array<char, 32> buf{};
  std::snprintf(buf.data(), buf.size(), "%sT%02d:%02d:00", format_date(d).c_str(), minutes / 60,
                minutes % 60);
  return buf.data();
}

int month_number(std::string_view name) {
  static constexpr std::array<const char*, 12> kNames = {"jan", "feb", "mar", "apr", "may", "jun",
                                                         "jul", "aug", "sep", "oct", "nov", "dec"};
  // Three letters identify a month, so "Sept" and "September" both give 9. The result is 0 for
  // other text, which upcoming() would reject as a month.
  std::string l = lower(name).substr(0, 3);
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (l == kNames[i]) return static_cast<int>(i) + 1;
  }
  return 0;
}

int english_weekday(std::string_view name) {
  static constexpr std::array<const char*, 7> kNames = {"mon", "tue", "wed", "thu",
                                                        "fri", "sat", "sun"};
  // Same three-letter rule as month_number(), but 0 is Monday here, so "no match" has to be -1.
  std::string l = lower(name).substr(0, 3);
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (l == kNames[i]) return static_cast<int>(i);
  }
  return -1;
}

int japanese_weekday(std::string_view kanji) {
  static const std::array<std::string, 7> kNames = {"月", "火", "水", "木", "金", "土", "日"};
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    // Compares whole strings because each name is several bytes long. The index follows
    // weekday_index(), with 月 as 0.
    if (kanji == kNames[i]) return static_cast<int>(i);
  }
  return -1;
}

// The first day on or after today with that weekday.
LocalDate this_weekday(LocalDate today, int wd) {
  // The added 7 keeps the remainder from going negative. On a Wednesday (2), Monday (0) gives (0 -
  // 2 + 7) % 7 = 5 days ahead, and Wednesday gives 0, which is today.
  return add_days(today, (wd - weekday_index(today) + 7) % 7);
}

// That weekday in the Monday-to-Sunday week after this one.
LocalDate next_week_weekday(LocalDate today, int wd) {
  // First goes to next Monday, then adds the weekday. On a Wednesday (2), "next Friday" (4) is 7 -
  // 2 + 4 = 9 days ahead, while a plain "Friday" is 2.
  return add_days(today, 7 - weekday_index(today) + wd);
}

// ---- patterns -----------------------------------------------------------

const std::string kMonth =
    R"((jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|sep(?:t(?:ember)?)?|oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)\.?)";
// Like kMonth, this brings exactly one capturing group, its inner groups being non-capturing. The
// readers address groups by number, so another capture here would shift the later ones in patterns
// that embed it.
const std::string kWeekday =
    R"((mon(?:day)?|tue(?:s(?:day)?)?|wed(?:nesday)?|thu(?:r(?:s(?:day)?)?)?|fri(?:day)?|sat(?:urday)?|sun(?:day)?))";
const std::string kJaWeekday = "(月|火|水|木|金|土|日)";
const std::string kDash = "(?:-|–|〜|~|to|から)";
const std::string kOrd = "(?:st|nd|rd|th)?";

// Matching works on bytes, so Japanese characters stand as alternatives in groups; inside square
// brackets they would be matched one byte at a time. Group numbers are part of the contract with
// the read functions, so a changed group needs the same change there.
struct Patterns {
  regex month_range{"\\b" + kMonth + R"(\s+(\d{1,2})\s*(?:-|–|〜|~|to)\s*(\d{1,2})\b)", kIcase};
  regex ja_range{
      R"((\d{1,2})月(\d{1,2})日\s*(?:〜|~|-|–|から)\s*(?:(\d{1,2})月)?(\d{1,2})日(?:まで)?)"};
  regex iso{R"(\b(\d{4})-(\d{2})-(\d{2})\b)"};
  // ECMAScript regexes have no lookbehind, so the character before the date is part of the match
  // and group 1 marks the date alone. The guards on both sides keep "1/2/3" from being read as a
  // month and day.
  regex slash{R"((?:^|[^\d/])((\d{1,2})/(\d{1,2}))(?![\d/]))"};
  regex month_day{"\\b(?:on\\s+)?" + kMonth + R"(\s+(\d{1,2}))" + kOrd + "\\b", kIcase};
  regex day_month{R"(\b(?:on\s+)?(\d{1,2}))" + kOrd + "\\s+" + kMonth + "\\b", kIcase};
  regex ja_date{R"((\d{1,2})月(\d{1,2})日)"};
  regex after_tomorrow{R"(\bday after tomorrow\b|明後日|あさって)", kIcase};
  regex tomorrow{R"(\btomorrow\b|明日|あした)", kIcase};
  regex today{R"(\btoday\b|今日|きょう)", kIcase};
  regex next_weekday{"\\bnext\\s+" + kWeekday + "\\b", kIcase};
  regex ja_next_weekday{"来週(?:の)?" + kJaWeekday + "(?:曜日|曜)?"};
  regex weekday{"\\b(?:on\\s+)?" + kWeekday + "\\b", kIcase};
  // 曜 is required, because 日 and 月 on their own are also the day and month signs in dates.
  regex ja_weekday{kJaWeekday + "曜(?:日)?"};
  // Plain parentheses are enough: normalise() has already turned full-width ones into ASCII.
  regex ja_paren_weekday{"\\(" + kJaWeekday + "\\)"};
  regex all_day{R"(\ball[- ]day\b|終日)", kIcase};

  // Groups 1 to 4 are half of the day, hour, "半 or minutes" and minutes of the first clock; 5 to 8
  // are the same for the second.
  regex ja_time_range{
      R"((午前|午後)?(\d{1,2})時(半|(\d{1,2})分)?\s*(?:〜|~|-|–|から)\s*(午前|午後)?(\d{1,2})時(半|(\d{1,2})分)?(?:まで)?)"};
  // Loose on purpose of matching: "3-4" fits as well, so read_time() also asks for minutes or
  // am/pm on one side.
  regex time_range{
      R"(\b(?:from\s+)?(\d{1,2})(?::(\d{2}))?\s*(am|pm)?\s*(?:-|–|〜|~|to)\s*(\d{1,2})(?::(\d{2}))?\s*(am|pm)?(?![\d:]))",
      kIcase};
  // The lookahead stops "3 ambitious" from being read as 3 am.
  regex ampm{R"(\b(?:at\s+)?(\d{1,2})(?::(\d{2}))?\s*(a\.?m\.?|p\.?m\.?)(?![a-z]))", kIcase};
  regex clock{R"(\b(?:at\s+)?(\d{1,2}):(\d{2})\b)", kIcase};
  regex noon{R"(\b(?:at\s+)?noon\b|正午)", kIcase};
  regex midnight{R"(\b(?:at\s+)?midnight\b)", kIcase};
  regex ja_time{R"((午前|午後)?(\d{1,2})時(半|(\d{1,2})分)?)"};
  regex bare_at{R"(\bat\s+(\d{1,2})\b(?![:/\d]))", kIcase};
  // Anchored at the start, because parse() searches just the text that follows the time.
  regex zone_after{R"(^\s*([A-Za-z]{2,6})\b)"};

  regex duration{R"(\bfor\s+(\d{1,4}(?:\.\d{1,2})?)\s*(minutes?|mins?|m|hours?|hrs?|h)\b)", kIcase};
  regex ja_hours{R"((\d{1,3}(?:\.\d{1,2})?)時間(半)?)"};
  regex ja_minutes{R"((\d{1,4})分(?:間)?)"};
  regex email{R"([A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,})"};
};

const Patterns& patterns() {
  // Compiling this many regexes is slow, so it happens once, on first use. C++ makes that
  // initialisation thread-safe, and the object is const afterwards.
  static const Patterns p;
  return p;
}

// ---- the reading --------------------------------------------------------

struct DateHit {
  LocalDate start;
  std::optional<LocalDate> last;  // inclusive end of a range
};

// Ranges go before single dates, since the month-day pattern would take "May 5" out of "May 5-7"
// and leave "-7" behind. A match with impossible values falls through to the next pattern. `today`
// settles missing years and relative words.
std::optional<DateHit> read_date(std::string& s, LocalDate today) {
  const Patterns& p = patterns();
  if (auto m = take(s, p.month_range)) {
    int mo = month_number((*m)[1].str());
    auto a = upcoming(mo, to_int((*m)[2]), today);
    // The end must exist in the start's year and not lie before it. "May 7-5" fails this and is
    // read as May 7 alone.
    if (a && valid_date(a->year, mo, to_int((*m)[3])) && to_int((*m)[3]) >= a->day) {
      return DateHit{*a, LocalDate{a->year, mo, to_int((*m)[3])}};
    }
    if (a) return DateHit{*a, std::nullopt};
  }
  if (auto m = take(s, p.ja_range)) {
    int mo = to_int((*m)[1]);
    auto a = upcoming(mo, to_int((*m)[2]), today);
    // The second month is optional: "5月5日〜7日" reuses the first one.
    int mo2 = (*m)[3].matched ? to_int((*m)[3]) : mo;
    if (a) {
      // A smaller second month means the range crosses New Year: "12月30日〜1月2日" ends in the
      // following year.
      int y2 = mo2 < mo ? a->year + 1 : a->year;
      // Validity is tested before days_of(), which needs a real date.
      if (valid_date(y2, mo2, to_int((*m)[4])) &&
          days_of({y2, mo2, to_int((*m)[4])}) >= days_of(*a)) {
        return DateHit{*a, LocalDate{y2, mo2, to_int((*m)[4])}};
      }
      return DateHit{*a, std::nullopt};
    }
  }
  if (auto m = take(s, p.iso)) {
    // A full date is used as written, even when it lies in the past; upcoming() is for dates
    // without a year.
    if (valid_date(to_int((*m)[1]), to_int((*m)[2]), to_int((*m)[3]))) {
      return DateHit{{to_int((*m)[1]), to_int((*m)[2]), to_int((*m)[3])}, std::nullopt};
    }
  }
  {
    smatch m;
    // Searched by hand because the match may begin with a neighbouring character that must
    // survive. Only group 1 is blanked, and only once the date proves valid. The month comes
    // first: "5/6" is May 6.
    if (std::regex_search(s, m, p.slash)) {
      auto d = upcoming(to_int(m[2]), to_int(m[3]), today);
      if (d) {
        blank(s, static_cast<std::size_t>(m.position(1)), static_cast<std::size_t>(m.length(1)));
        return DateHit{*d, std::nullopt};
      }
    }
  }
  if (auto m = take(s, p.month_day)) {
    if (auto d = upcoming(month_number((*m)[1].str()), to_int((*m)[2]), today)) {
      return DateHit{*d, std::nullopt};
    }
  }
  if (auto m = take(s, p.day_month)) {
    if (auto d = upcoming(month_number((*m)[2].str()), to_int((*m)[1]), today)) {
      return DateHit{*d, std::nullopt};
    }
  }
  if (auto m = take(s, p.ja_date)) {
    if (auto d = upcoming(to_int((*m)[1]), to_int((*m)[2]), today)) {
      return DateHit{*d, std::nullopt};
    }
  }
  // Has to run before the "tomorrow" pattern, which would match inside "day after tomorrow" and
  // give a date one day too early.
  if (take(s, p.after_tomorrow)) return DateHit{add_days(today, 2), std::nullopt};
  if (take(s, p.tomorrow)) return DateHit{add_days(today, 1), std::nullopt};
  if (take(s, p.today)) return DateHit{today, std::nullopt};
  // Tried before the plain weekday, which would otherwise take "Friday", leave "next" in the title
  // and pick the nearest Friday.
  if (auto m = take(s, p.next_weekday)) {
    return DateHit{next_week_weekday(today, english_weekday((*m)[1].str())), std::nullopt};
  }
  if (auto m = take(s, p.ja_next_weekday)) {
    return DateHit{next_week_weekday(today, japanese_weekday((*m)[1].str())), std::nullopt};
  }
  if (auto m = take(s, p.weekday)) {
    return DateHit{this_weekday(today, english_weekday((*m)[1].str())), std::nullopt};
  }
  for (const regex* re : {&p.ja_weekday, &p.ja_paren_weekday}) {
    if (auto m = take(s, *re)) {
      return DateHit{this_weekday(today, japanese_weekday((*m)[1].str())), std::nullopt};
    }
  }
  return std::nullopt;
}

struct TimeHit {
  // Both clock readings come from clock_minutes() or fixed values, so `end` can be smaller than
  // `start`: "23:00-1:00" gives 1380 and 60. parse() moves the end to the next day.
  int start = 0;           // minutes of day
  std::optional<int> end;  // minutes, may pass midnight
  // Still correct after the blanking, which leaves the length of the text unchanged.
  std::size_t after = 0;   // byte offset right after the match, for a zone alias
};

std::optional<int> clock_minutes(int h, int m, std::string_view meridiem) {
  std::string mer = lower(meridiem);
  if (m < 0 || m > 59) return std::nullopt;
  if (!mer.empty()) {
    if (h < 1 || h > 12) return std::nullopt;
    bool pm = mer[0] == 'p';
    // Twelve wraps to 0 before the half day is added, so 12 am is 0 and 12 pm is 720 minutes. Only
    // the first letter is looked at, which covers "pm" and "p.m." alike.
    h = h % 12 + (pm ? 12 : 0);
  } else if (h > 24) {
    return std::nullopt;
  }
  // 24 is accepted without am/pm and wraps, so "24:00" is minute 0.
  return (h % 24) * 60 + m;
}

int ja_minutes_part(const Group& half_or_min, const Group& minutes) {
  if (!half_or_min.matched) return 0;
  // 半 means half past and fills the outer group while the digit group stays unmatched, so it is
  // tested before the digits are read.
  if (half_or_min.str() == "半") return 30;
  return to_int(minutes);
}

std::optional<int> ja_clock(const Group& ampm, int h, int m) {
  if (ampm.matched) {
    if (h > 12) return std::nullopt;
    // 午後3時 becomes 15, while 午後12時 stays 12 because of the modulo. 午前12時 becomes 0. The hour is
    // then on the 24-hour clock, so clock_minutes() gets no meridiem.
    if (ampm.str() == "午後") h = h % 12 + 12;
    if (ampm.str() == "午前") h = h % 12;
  }
  return clock_minutes(h, m, "");
}

// Goes from the most specific form to the vaguest, so a short pattern does not take part of a
// longer time. `s` loses the span that was read, and the offset behind it is returned for the zone
// lookup.
std::optional<TimeHit> read_time(std::string& s) {
  const Patterns& p = patterns();
  auto end_of = [](const Hit& m) { return m.position + m.length; };
  if (auto m = take(s, p.ja_time_range)) {
    auto a = ja_clock((*m)[1], to_int((*m)[2]), ja_minutes_part((*m)[3], (*m)[4]));
    // "午後3時〜5時": the second clock keeps the first one's half of the day.
    const auto& ampm2 = (*m)[5].matched ? (*m)[5] : (*m)[1];
    auto b = ja_clock(ampm2, to_int((*m)[6]), ja_minutes_part((*m)[7], (*m)[8]));
    if (a && b) return TimeHit{*a, *b, end_of(*m)};
  }
  {
    smatch m;
    // Without minutes or am/pm on either side, two numbers with a dash are not a time and stay in
    // the text.
    if (std::regex_search(s, m, p.time_range) &&
        (m[2].matched || m[3].matched || m[5].matched || m[6].matched)) {
      std::string mer1 = m[3].str();
      std::string mer2 = m[6].str();
      int h1 = to_int(m[1]);
      int h2 = to_int(m[4]);
      // "3-4pm": the start shares the end's meridiem unless that would put it after the end.
      if (mer1.empty() && !mer2.empty()) {
        auto guess = clock_minutes(h1, to_int(m[2]), mer2);
        auto end = clock_minutes(h2, to_int(m[5]), mer2);
        // For "3-4pm" the guess is 15:00, before 16:00, so pm is shared. For "11-1pm" it would be
        // 23:00, after 13:00, so the start stays 11:00.
        if (guess && end && *guess <= *end) mer1 = mer2;
      }
      auto a = clock_minutes(h1, to_int(m[2]), mer1);
      auto b = clock_minutes(h2, to_int(m[5]), mer2);
      if (a && b) {
        std::size_t after = static_cast<std::size_t>(m.position(0) + m.length(0));
        // Blanked only when both clocks are valid. In "15:30-99" the second is not, so the text
        // stays and the clock pattern below still finds 15:30.
        blank(s, static_cast<std::size_t>(m.position(0)), static_cast<std::size_t>(m.length(0)));
        return TimeHit{*a, *b, after};
      }
    }
  }
  // Comes before the plain clock, which would read "3:30 pm" as 3:30 in the morning and leave "pm"
  // behind.
  if (auto m = take(s, p.ampm)) {
    if (auto a = clock_minutes(to_int((*m)[1]), to_int((*m)[2]), (*m)[3].str())) {
      return TimeHit{*a, std::nullopt, end_of(*m)};
    }
  }
  if (auto m = take(s, p.clock)) {
    if (auto a = clock_minutes(to_int((*m)[1]), to_int((*m)[2]), "")) {
      return TimeHit{*a, std::nullopt, end_of(*m)};
    }
  }
  if (auto m = take(s, p.noon)) return TimeHit{12 * 60, std::nullopt, end_of(*m)};
  if (auto m = take(s, p.midnight)) return TimeHit{0, std::nullopt, end_of(*m)};
  if (auto m = take(s, p.ja_time)) {
    if (auto a = ja_clock((*m)[1], to_int((*m)[2]), ja_minutes_part((*m)[3], (*m)[4]))) {
      return TimeHit{*a, std::nullopt, end_of(*m)};
    }
  }
  // Last because it is the weakest clue: a number after "at" with no minutes or am/pm.
  if (auto m = take(s, p.bare_at)) {
    int h = to_int((*m)[1]);
    // Nobody meets at 3 in the morning: a bare small hour is afternoon.
    if (h >= 1 && h <= 7) h += 12;
    // 0 and 8 to 23 are taken as written, so "at 8" is 08:00 while "at 3" has become 15:00. Larger
    // numbers are no hour.
    if (h <= 23) return TimeHit{h * 60, std::nullopt, end_of(*m)};
  }
  return std::nullopt;
}

// Returns minutes, from 1 up to 14 days (20160). A value outside that range is not used, and the
// next form is tried.
std::optional<int> read_duration(std::string& s) {
  const Patterns& p = patterns();
  if (auto m = take(s, p.duration)) {
    double n = std::stod((*m)[1].str());
    char unit = static_cast<char>(std::tolower(static_cast<unsigned char>((*m)[2].str()[0])));
    // The first letter is enough to tell hours from minutes. "1.5 hours" gives 90; a fraction of a
    // minute is cut off.
    int minutes = static_cast<int>(unit == 'h' ? n * 60 : n);
    if (minutes > 0 && minutes <= 14 * 1440) return minutes;
  }
  if (auto m = take(s, p.ja_hours)) {
    int minutes = static_cast<int>(std::stod((*m)[1].str()) * 60) + ((*m)[2].matched ? 30 : 0);
    if (minutes > 0 && minutes <= 14 * 1440) return minutes;
  }
  if (auto m = take(s, p.ja_minutes)) {
    int minutes = to_int((*m)[1]);
    if (minutes > 0 && minutes <= 14 * 1440) return minutes;
  }
  return std::nullopt;
}

// Words that end a name list or a place in English text.
bool stop_word(std::string_view word) {
  static const std::array<std::string_view, 9> kStops = {"at", "@",    "with", "on", "for",
                                                         "in", "from", "to",   "w/"};
  // Lowered first, so "With" ends a run as well. "and" is not in the list, which lets run_end()
  // pass over it inside a list of names.
  std::string l = lower(word);
  return std::find(kStops.begin(), kStops.end(), l) != kStops.end();
}

// The run of text from `pos` up to a blanked gap (two blanks), a stop word or the end.
std::size_t run_end(const std::string& s, std::size_t pos) {
  std::size_t i = pos;
  while (i < s.size()) {
    if (s[i] == ' ') {
      // A removed date or time ends the run here, so a place does not reach across it into
      // unrelated words.
      if (i + 1 < s.size() && s[i + 1] == ' ') return i;
      std::size_t next = s.find(' ', i + 1);
      // Looks at the whole word after the space. In "Blue Cafe with Ann" the run ends before "
      // with", so the place is "Blue Cafe" and the names are left for read_names().
      std::string_view word(s.data() + i + 1,
                            (next == std::string::npos ? s.size() : next) - i - 1);
      if (stop_word(word)) return i;
    }
    ++i;
  }
  return i;
}

// Japanese is written without spaces, so these characters serve as word borders when walking
// backwards. The blank is included so that the walk also stops at a removed span.
bool is_particle(char32_t cp) {
  switch (cp) {
    case U'に':
    case U'で':
    case U'と':
    case U'は':
    case U'を':
    case U'が':
    case U'の':
    case U'、':
    case U'。':
    case U',':
    case U' ':
      return true;
    default:
      return false;
  }
}

// Japanese: the word ending right before `pos`, back to a particle or a blank.
std::size_t word_start_before(const std::string& s, std::size_t pos) {
  std::size_t i = pos;
  while (i > 0) {
    std::size_t p = prev_cp_start(s, i);
    // next_cp() advances its index, so it works on a copy. `i` moves only after the character has
    // passed the test, which leaves the border outside the word: before さん in "明日は田中さん", the walk
    // stops after は.
    std::size_t k = p;
    if (is_particle(next_cp(s, k))) break;
    i = p;
  }
  return i;
}

// English wording is tried first, then the Japanese particle. The first place found is blanked
// together with its "at", "@" or で, and the rest of the text is left for the names and the title.
std::optional<std::string> read_location(std::string& s) {
  static const regex english{R"((?:^|\s)(?:at|@)\s*(?=\S))", kIcase};
  smatch m;
  std::string::const_iterator from = s.cbegin();
  while (std::regex_search(from, s.cend(), m, english)) {
    // Match positions count from `from`, so the distance to the start of the string is added back.
    auto start = static_cast<std::size_t>(m.position(0) + (from - s.cbegin()));
    auto body = start + static_cast<std::size_t>(m.length(0));
    std::size_t end = run_end(s, body);
    std::string place = trim(std::string_view(s).substr(body, end - body));
    if (!place.empty()) {
      blank(s, start, end - start);
      return place;
    }
    from = s.cbegin() + static_cast<std::ptrdiff_t>(body);
  }
  // "渋谷で": the place comes before the particle.
  for (std::size_t at = s.find("で"); at != std::string::npos; at = s.find("で", at + 1)) {
    std::size_t begin = word_start_before(s, at);
    std::string place = trim(std::string_view(s).substr(begin, at - begin));
    // Nothing stands directly before this で, for example because a time was removed there, so the
    // next one is tried.
    if (place.empty()) continue;
    // In "渋谷でランチ" this removes 渋谷で and leaves ランチ for the title.
    blank(s, begin, at + std::string("で").size() - begin);
    return place;
  }
  return std::nullopt;
}

// Collects names in two passes: the list after the first "with" or "w/", then the word before each
// さん. Names are returned as written and may repeat; parse() matches them to contacts and drops
// repeated addresses.
std::vector<std::string> read_names(std::string& s) {
  std::vector<std::string> names;
  static const regex english{R"((?:^|\s)(?:with|w/)\s+(?=\S))", kIcase};
  static const regex separators{R"(\s*,\s*|\s+and\s+|\s*&\s*)", kIcase};
  smatch m;
  if (std::regex_search(s, m, english)) {
    auto start = static_cast<std::size_t>(m.position(0));
    auto body = start + static_cast<std::size_t>(m.length(0));
    std::size_t end = run_end(s, body);
    // Copied before the blanking, since the split below still needs the text.
    std::string list = s.substr(body, end - body);
    blank(s, start, end - start);
    // The -1 asks for the pieces between the separators, so "A, B and C" yields three names.
    for (std::sregex_token_iterator it(list.begin(), list.end(), separators, -1), last; it != last;
         ++it) {
      std::string name = trim(it->str());
      if (!name.empty()) names.push_back(name);
    }
  }
  const std::string san = "さん";
  for (std::size_t at = s.find(san); at != std::string::npos; at = s.find(san, at)) {
    std::size_t begin = word_start_before(s, at);
    std::string name = trim(std::string_view(s).substr(begin, at - begin));
    std::size_t end = at + san.size();
    // The と that joins the person to the sentence goes too. `end` is at most the length of the
    // string, where compare() is still allowed and finds no match.
    if (s.compare(end, std::string("と").size(), "と") == 0) end += std::string("と").size();
    if (!name.empty()) {
      names.push_back(name);
      blank(s, begin, end - begin);
    }
    // Continues behind this さん even when no name was found; searching from the same place would
    // loop forever.
    at = end;
  }
  return names;
}

// A name matches a contact when it equals, folded, the contact's full or first name;
// only a single matching contact counts.
std::optional<std::string> resolve(const std::string& name, const std::vector<Contact>& contacts) {
  std::string want = lower(name);
  std::optional<std::string> found;
  for (const auto& c : contacts) {
    std::string full = lower(c.name);
    // A name without a space has no separate first name: find() returns npos and the whole name is
    // used.
    std::string first = full.substr(0, full.find(' '));
    if (want != full && want != first) continue;
    // Two contacts with different addresses make the name ambiguous, and "Ann" then stays
    // unresolved. Two entries with the same address do not conflict.
    if (found && *found != c.email) return std::nullopt;
    found = c.email;
  }
  return found;
}

// Joins what is left, dropping connector words that no longer connect anything.
std::string leftover_title(const std::string& s) {
  // Connectors are dropped only at the edges of a piece, next to where something was removed.
  // "Lunch with" before a removed name becomes "Lunch", while "Talk on Rust" keeps its "on".
  static const std::array<std::string_view, 12> kConnectors = {
      "on", "at", "with", "for", "from", "to", "@", "w/", "で", "に", "と", "から"};
  auto is_connector = [](std::string_view w) {
    std::string l = lower(w);
    return std::find(kConnectors.begin(), kConnectors.end(), l) != kConnectors.end();
  };
  std::vector<std::string> segments;
  std::size_t i = 0;
  while (i < s.size()) {
    // Two blanks mark a removed span, so the pieces on either side are cleaned separately.
    std::size_t gap = s.find("  ", i);
    std::string seg = trim(std::string_view(s).substr(i, gap == std::string::npos ? gap : gap - i));
    if (!seg.empty()) segments.push_back(seg);
    if (gap == std::string::npos) break;
    i = gap + 2;
  }
  std::string out;
  for (const auto& seg : segments) {
    std::vector<std::string> words;
    std::size_t a = 0;
    while (a < seg.size()) {
      std::size_t b = seg.find(' ', a);
      if (b == std::string::npos) b = seg.size();
      if (b > a) words.push_back(seg.substr(a, b - a));
      a = b + 1;
    }
    while (!words.empty() && is_connector(words.front())) words.erase(words.begin());
    while (!words.empty() && is_connector(words.back())) words.pop_back();
    for (auto& w : words) {
      // Japanese particles stuck to a removed span: "に" in "12時にランチ".
      for (std::string_view particle : {"に", "で", "と", "から", "まで", "の"}) {
        // The size test keeps a word that is nothing but a particle from being emptied.
        if (w.size() > particle.size() && w.compare(0, particle.size(), particle) == 0 &&
            static_cast<unsigned char>(w[0]) >= 0x80) {
          w.erase(0, particle.size());
        }
        // The first byte decides here as well: a word that begins in ASCII, such as "PRの", keeps
        // its ending.
        if (w.size() > particle.size() &&
            w.compare(w.size() - particle.size(), particle.size(), particle) == 0 &&
            static_cast<unsigned char>(w[0]) >= 0x80) {
          w.erase(w.size() - particle.size());
        }
      }
      if (!out.empty()) out += ' ';
      out += w;
    }
  }
  return out;
}

// Re-encodes valid code points only, so no stray byte reaches the JSON writer.
std::string clean_utf8(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = next_cp(s, i);
    // U+FFFD stands for an invalid byte, so it is dropped; a real U+FFFD in the input goes the
    // same way.
    if (cp != 0xFFFD) append_utf8(out, cp);
  }
  return out;
}

}  // namespace

std::string normalise(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A pending blank, written only when another character follows. Runs shrink to one space and the
  // text neither starts nor ends with one, which is what lets later steps read a double space as a
  // removed span.
  bool space = false;
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = next_cp(text, i);
    // The two blocks run in the same order at a fixed distance: "３" (U+FF13) minus 0xFEE0 is 0x33,
    // "3". The patterns therefore need only ASCII digits, colons and letters.
    if (cp >= 0xFF01 && cp <= 0xFF5E) cp -= 0xFEE0;  // full-width ASCII
    if (cp == 0x301C) cp = U'〜';
    // Must follow the full-width step, which has just turned U+FF5E into "~"; this way both tildes
    // end up as the same character.
    if (cp == U'~') cp = U'〜';
    bool blank_cp =
        cp == U' ' || cp == U'\t' || cp == U'\n' || cp == U'\r' || cp == 0x3000 || cp == 0xA0;
    if (blank_cp) {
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

// Covers kana with CJK punctuation, the ideographs, the compatibility ideographs, and the
// full-width and half-width forms.
bool is_japanese(char32_t cp) {
  return (cp >= 0x3000 && cp <= 0x30FF) || (cp >= 0x3400 && cp <= 0x9FFF) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF01 && cp <= 0xFF9F);
}

bool is_digit(char32_t cp) { return cp >= U'0' && cp <= U'9'; }

}  // namespace

std::string join_japanese_spacing(std::string_view text) {
  // Decoded up front so that a space can be judged by whole characters on both sides, not by
  // bytes.
  std::vector<char32_t> cps;
  for (std::size_t i = 0; i < text.size();) cps.push_back(next_cp(text, i));
  std::string out;
  for (std::size_t k = 0; k < cps.size(); ++k) {
    if (cps[k] == U' ' && k > 0 && k + 1 < cps.size()) {
      char32_t a = cps[k - 1];
      char32_t b = cps[k + 1];
      // Drops a space between two Japanese characters or between one and a digit: "5 月 5 日"
      // becomes "5月5日". A space next to a Latin letter stays, as does one at either end of the
      // text.
      if ((is_japanese(a) && (is_japanese(b) || is_digit(b))) || (is_japanese(b) && is_digit(a))) {
        continue;
      }
    }
    append_utf8(out, cps[k]);
  }
  return out;
}

std::optional<std::string> alias_zone(std::string_view alias) {
  // Abbreviations lead to a region, not to a fixed offset, so "EST" and "EDT" are the same zone
  // and the date decides whether summer time applies. Keys are lower case because the lookup
  // lowers its input.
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
  auto it = kAliases.find(lower(alias));
  if (it == kAliases.end()) return std::nullopt;
  return it->second;
}

// Each reader removes what it understood from `s`, so the order of the calls decides who gets a
// piece of text. `original` stays whole as the fallback title. Missing parts are filled from the
// context: its day, time, zone and default length.
Draft parse(std::string_view text, const ParseContext& ctx) {
  const Patterns& p = patterns();
  Draft d;
  d.tz = ctx.tz;
  const std::string original = normalise(text);
  std::string s = original;

  // Addresses go first, or one after "with" would be read as a name. The loop ends because each
  // round blanks its match.
  while (auto m = take(s, p.email)) {
    std::string e = lower((*m)[0].str());
    if (std::find(d.attendee_emails.begin(), d.attendee_emails.end(), e) ==
        d.attendee_emails.end()) {
      d.attendee_emails.push_back(e);
    }
  }

  bool all_day_word = take(s, p.all_day).has_value();
  // Dates go before times, so that the digits of a date are gone when the time patterns look for
  // hours.
  auto date_hit = read_date(s, ctx.today);
  auto time_hit = read_time(s);
  if (time_hit) {
    smatch z;
    std::string rest = s.substr(time_hit->after);
    if (std::regex_search(rest, z, p.zone_after)) {
      // The word after a time is often not a zone. In "3pm lunch" the lookup fails, the word stays
      // for the title and the context's zone is kept.
      if (auto zone = alias_zone(z[1].str())) {
        d.tz = *zone;
        blank(s, time_hit->after + static_cast<std::size_t>(z.position(1)),
              static_cast<std::size_t>(z.length(1)));
      }
    }
  }
  // After the time, because the minutes pattern would read the 30分 of "10時30分" as a length.
  auto duration = read_duration(s);
  // Also after the time, since "at 3pm" would otherwise count as a place.
  d.location = read_location(s);
  for (const auto& name : read_names(s)) {
    if (auto email = resolve(name, ctx.contacts)) {
      // A person may be given both by address and by name; the address is listed once.
      if (std::find(d.attendee_emails.begin(), d.attendee_emails.end(), *email) ==
          d.attendee_emails.end()) {
        d.attendee_emails.push_back(*email);
      }
    } else {
      d.unresolved_attendees.push_back(name);
    }
  }

  // Tells whether the text itself gave a day or a time. A length, place or name alone does not
  // count, although the draft still gets a start and an end.
  d.recognised = date_hit.has_value() || time_hit.has_value();
  // With a date, the all-day word wins over a time. Without a date, a time wins and the entry is
  // timed.
  if (date_hit && (!time_hit || all_day_word)) {
    d.all_day = true;
    d.start = format_date(date_hit->start);
    // The end day is exclusive: May 5 alone ends on May 6, and May 5-7 ends on May 8.
    d.end = format_date(add_days(date_hit->last.value_or(date_hit->start), 1));
  } else if (all_day_word && !time_hit) {
    d.all_day = true;
    d.start = format_date(ctx.today);
    d.end = format_date(add_days(ctx.today, 1));
  } else {
    LocalDate day = ctx.today;
    int start = 0;
    if (time_hit) {
      start = time_hit->start;
      if (date_hit) {
        day = date_hit->start;
      } else if (start <= ctx.now_minutes) {
        day = add_days(ctx.today, 1);
      }
    } else {
      // Nothing to go on: the next whole hour.
      start = (ctx.now_minutes / 60 + 1) * 60;
    }
    int end = start + ctx.default_minutes;
    // A stated end beats a length, and a length beats the default. An end not after the start
    // belongs to the next day: "23:00-1:00" has 60 raised to 1500.
    if (time_hit && time_hit->end) {
      end = *time_hit->end;
      while (end <= start) end += 1440;
    } else if (duration) {
      end = start + *duration;
    }
    d.start = format_wall(day, start);
    d.end = format_wall(day, end);
  }

  d.title = clean_utf8(leftover_title(s));
  // When the readers used up the whole text, as with "Tomorrow 3pm", the normalised input becomes
  // the title.
  if (d.title.empty()) d.title = clean_utf8(original);
  if (d.location) d.location = clean_utf8(*d.location);
  for (auto& name : d.unresolved_attendees) name = clean_utf8(name);
  // Done for English alone; a title whose first character is not a lower-case letter is left as it
  // is.
  if (ctx.lang == "en" && !d.title.empty() &&
      std::islower(static_cast<unsigned char>(d.title[0]))) {
    d.title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(d.title[0])));
  }
  return d;
}

// Optional parts are left out when missing, not sent as null or as empty lists. By default the
// JSON library throws on invalid UTF-8 when it writes text, which is why parse() cleans these
// strings first.
nlohmann::json to_json(const Draft& d) {
  nlohmann::json j = {
      {"title", d.title}, {"allDay", d.all_day}, {"start", d.start}, {"end", d.end}, {"tz", d.tz}};
  if (d.location) j["location"] = *d.location;
  if (!d.attendee_emails.empty()) j["attendeeEmails"] = d.attendee_emails;
  if (!d.unresolved_attendees.empty()) j["unresolvedAttendees"] = d.unresolved_attendees;
  return j;
}

}  // namespace ferrowin::cloud::capture
