// Forms of dates and clock times written in digits, read the same in every
// language. Which of "4/3" is the day depends on the user's locale (Reading).
#include "capture/parser_rules.hpp"

namespace ferrowin::cloud::capture::rules {
namespace {

using std::regex;

std::optional<DateValue> on(int y, int m, int d) {
  if (!valid_date(y, m, d)) return std::nullopt;
  return DateValue{{y, m, d}, std::nullopt};
}

int full_year(int y) { return y < 100 ? 2000 + y : y; }

// "4/3" and "4/3/27": the day first or the month first by locale; when the
// locale's reading is no date ("14/3" read month-first) the other one is used.
std::optional<DateValue> slash_date(const Hit& m, const Reading& r) {
  int a = to_int(m[1]);
  int b = to_int(m[2]);
  int day = r.day_first ? a : b;
  int month = r.day_first ? b : a;
  if (month > 12 && day <= 12) std::swap(day, month);
  if (m[3].matched) return on(full_year(to_int(m[3])), month, day);
  if (auto d = upcoming(month, day, r.context.today)) return DateValue{*d, std::nullopt};
  return std::nullopt;
}

}  // namespace

const std::vector<DateRule>& numeric_dates() {
  static const std::vector<DateRule> rules = {
      {"2027-01-08", DateRank::kExplicit, regex{R"(\b(\d{4})-(\d{2})-(\d{2})\b)"},
       [](const Hit& m, const Reading&) { return on(to_int(m[1]), to_int(m[2]), to_int(m[3])); }},
      {"2027/1/8", DateRank::kExplicit, regex{R"(\b(\d{4})/(\d{1,2})/(\d{1,2})\b)"},
       [](const Hit& m, const Reading&) { return on(to_int(m[1]), to_int(m[2]), to_int(m[3])); }},
      // Dots are a day-first form everywhere they are used for dates.
      {"14.3.2027, 14.3.", DateRank::kExplicit,
       regex{R"(\b(\d{1,2})\.(\d{1,2})\.(?:(\d{4})\b)?(?![\d:]))"},
       [](const Hit& m, const Reading& r) -> std::optional<DateValue> {
         if (m[3].matched) return on(to_int(m[3]), to_int(m[2]), to_int(m[1]));
         auto d = upcoming(to_int(m[2]), to_int(m[1]), r.context.today);
         if (!d) return std::nullopt;
         return DateValue{*d, std::nullopt};
       }},
      {"14/3, 3/14, 14/3/27", DateRank::kExplicit,
       regex{R"(\b(\d{1,2})/(\d{1,2})(?:/(\d{4}|\d{2}))?(?![\d/:]))"}, slash_date},
  };
  return rules;
}

const std::vector<TimeRule>& numeric_times() {
  static const std::vector<TimeRule> rules = {
      {"15:30, at 9:15", regex{R"((?:\bat\s+)?\b(\d{1,2}):(\d{2})\b)", kIcase},
       [](const Hit& m) -> std::optional<TimeValue> {
         auto t = clock(to_int(m[1]), to_int(m[2]), "");
         // "at 5:30" reads like "at 5"; "05:30" says the morning.
         if (t && m[1].str().size() == 1) t->bare_hour = true;
         return t;
       }},
  };
  return rules;
}

}  // namespace ferrowin::cloud::capture::rules
