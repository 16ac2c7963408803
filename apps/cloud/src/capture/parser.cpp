// The phrase reader: runs the rule tables (parser_rules.hpp) over the text in a
// fixed order and assembles what they found into a draft:
//   1. e-mail addresses           5. parts of the day ("tonight", 夜)
//   2. repeats ("every Monday")   6. clock times and ranges, a zone alias after them
//   3. "all day", offsets         7. lengths ("for 45 min", 2時間)
//   4. dates (ranges first)       8. places, names; what is left is the title
#include "capture/parser.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "capture/parser_rules.hpp"

namespace ferrowin::cloud::capture {
namespace {

using namespace rules;
using std::regex;

// Keeps pointers into the tables, not copies, so a table must outlive the list and must not be
// resized afterwards.
template <typename Rule>
void append(std::vector<const Rule*>& out, const std::vector<Rule>& table) {
  for (const auto& r : table) out.push_back(&r);
}

// The first rule of the tables that matches and gives a value, its span blanked.
template <typename Rule, typename Read>
auto first_of(std::string& s, std::initializer_list<const std::vector<Rule>*> tables, Read read)
    -> decltype(read(std::declval<const Rule&>(), std::declval<const Hit&>())) {
  // Table order and then rule order decide, not the place in the text: an earlier rule wins even
  // when a later one would match further to the left.
  for (const auto* table : tables) {
    for (const auto& rule : *table) {
      for (std::size_t from = 0; auto m = find(s, rule.pattern, from);) {
        if (auto v = read(rule, *m)) {
          blank(s, m->position, m->length);
          return v;
        }
        // A match that the reader refuses is stepped over and the same rule searches on behind it.
        // The step is at least one character, so an empty match cannot loop for ever.
        from = m->position + std::max<std::size_t>(1, m->length);
        if (from >= s.size()) break;
      }
    }
  }
  return std::nullopt;
}

// The date rules of the three tables in one list, sorted by rank. The sort has to be stable: rules
// of equal rank keep their table order, and the tables rely on that to put longer forms before
// shorter ones.
const std::vector<const DateRule*>& date_rules() {
  static const std::vector<const DateRule*> rules = [] {
    std::vector<const DateRule*> all;
    append(all, numeric_dates());
    append(all, english_dates());
    append(all, japanese_dates());
    std::stable_sort(all.begin(), all.end(),
                     [](const DateRule* a, const DateRule* b) { return a->rank < b->rank; });
    return all;
  }();
  return rules;
}

// Takes the first date that a rule accepts and blanks it. The positions in the match are used
// again after the blanking, so blank must leave the length of the text unchanged.
std::optional<DateValue> read_date(std::string& s, const Reading& r) {
  for (const DateRule* rule : date_rules()) {
    for (std::size_t from = 0; auto m = find(s, rule->pattern, from);) {
      if (auto v = rule->value(*m, r)) {
        blank(s, m->position, m->length);
        // A weekday beside the date repeats it: "Fri 8 Jan", 「1月8日（金）」.
        if (auto after = find_at(s, weekday_after_date(), m->end())) {
          blank(s, after->position, after->length);
        }
        // The pattern for a weekday before the date is anchored to the end of its input, so it is
        // given only the text up to the date. That is a prefix of s, so the position found holds
        // for s as well.
        std::string before = s.substr(0, m->position);
        if (auto w = find(before, weekday_before_date())) blank(s, w->position, w->length);
        return v;
      }
      from = m->position + std::max<std::size_t>(1, m->length);
      if (from >= s.size()) break;
    }
  }
  return std::nullopt;
}

// One time or a range, as read_time found it; no end means that only a start was given.
struct TimeSpan {
  TimeValue start;
  std::optional<TimeValue> end;
  std::size_t after = 0;  // where the time's text ends, for a zone alias
};

// Reads a single time that begins exactly at pos. On success end receives the position behind it;
// otherwise end is left as it was.
std::optional<TimeValue> point_at(const std::string& s, std::size_t pos, std::size_t& end) {
  for (const auto* table : {&english_times(), &japanese_times(), &numeric_times()}) {
    for (const auto& rule : *table) {
      if (auto m = find_at(s, rule.pattern, pos)) {
        if (auto v = rule.value(*m)) {
          end = m->end();
          return v;
        }
      }
    }
  }
  return std::nullopt;
}

std::optional<TimeSpan> read_time(std::string& s) {
  // Ranges are tried before single times, or "3-4pm" would be read as "4pm" alone with a stray
  // "3-" left for the title.
  for (const auto* table : {&english_ranges(), &japanese_ranges()}) {
    for (const auto& rule : *table) {
      for (std::size_t from = 0; auto m = find(s, rule.pattern, from);) {
        if (auto v = rule.value(*m)) {
          blank(s, m->position, m->length);
          std::size_t end = m->end();
          if (auto close = find_at(s, connectors().after_end, end)) {
            blank(s, close->position, close->length);
          }
          return TimeSpan{v->first, v->second, end};
        }
        from = m->position + std::max<std::size_t>(1, m->length);
        if (from >= s.size()) break;
      }
    }
  }
  for (const auto* table : {&english_times(), &japanese_times(), &numeric_times()}) {
    for (const auto& rule : *table) {
      auto m = find(s, rule.pattern);
      if (!m) continue;
      auto start = rule.value(*m);
      if (!start) continue;
      blank(s, m->position, m->length);
      TimeSpan span{*start, std::nullopt, m->end()};
      // "9pm until midnight", 「15時から17時まで」: a second time joined to the first.
      if (auto joint = find_at(s, connectors().range, span.after)) {
        std::size_t end = 0;
        // The connector is blanked only when a readable time follows it. In "3pm to Osaka" the
        // word "to" stays in the text for the later steps.
        if (auto second = point_at(s, joint->end(), end)) {
          span.end = second;
          blank(s, joint->position, end - joint->position);
          span.after = end;
          if (auto close = find_at(s, connectors().after_end, end)) {
            blank(s, close->position, close->length);
          }
          return span;
        }
      }
      // A start with an open end, such as 「15時から」, loses its particle here so that it does not end
      // up in the title.
      if (auto from = find_at(s, connectors().after_start, span.after)) {
        blank(s, from->position, from->length);
      }
      return span;
    }
  }
  return std::nullopt;
}

// A clock that did not say am or pm takes the part of the day's; a bare small
// hour ("at 3") is the afternoon, since nobody meets at 3 in the morning.
int settle(const TimeValue& t, std::optional<Meridiem> part) {
  // What was said outright beats the part of the day, which beats the guess for small hours. With
  // an evening part, 8:30 (510) becomes 20:30 (1230). Without one, a bare 3 (180) becomes 15:00
  // (900), while a bare 8 or a written 3:00 stays as it is.
  if (t.meridiem != Meridiem::kUnknown) return t.minutes;
  if (part == Meridiem::kPm && t.minutes < 12 * 60) return t.minutes + 12 * 60;
  if (part == Meridiem::kAm) return t.minutes;
  if (t.bare_hour && t.minutes >= 60 && t.minutes < 8 * 60) return t.minutes + 12 * 60;
  return t.minutes;
}

// Indexed by weekday number with Monday as 0, the numbering english_weekday gives.
constexpr std::array<const char*, 7> kByDay = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};

// The first day on or after `from` that the repeat falls on.
LocalDate first_occurrence(const Repeat& rep, LocalDate from) {
  // For "the last Friday" and the like, nth is -1. This month's day may have passed already, so
  // the following months are tried too. The month arithmetic carries into the next year: from
  // December, k = 1 gives 12 % 12 + 1 = 1 and year + 1.
  if (rep.freq == "MONTHLY" && rep.nth != 0 && rep.weekdays.size() == 1) {
    for (int k = 0; k < 3; ++k) {
      int month = (from.month - 1 + k) % 12 + 1;
      int year = from.year + (from.month - 1 + k) / 12;
      auto d = nth_weekday(year, month, rep.nth, rep.weekdays.front());
      if (d && day_number(*d) >= day_number(from)) return *d;
    }
  }
  // Three months are needed: on 31 January a repeat on the 30th has missed January, finds no such
  // day in February and lands on 30 March.
  if (rep.freq == "MONTHLY" && rep.month_day > 0) {
    for (int k = 0; k < 3; ++k) {
      int month = (from.month - 1 + k) % 12 + 1;
      int year = from.year + (from.month - 1 + k) / 12;
      if (valid_date(year, month, rep.month_day) &&
          day_number({year, month, rep.month_day}) >= day_number(from)) {
        return {year, month, rep.month_day};
      }
    }
  }
  // Seven days from the given one, itself included, cover each weekday once, so a valid weekday is
  // found in this loop.
  if (!rep.weekdays.empty()) {
    for (int k = 0; k < 7; ++k) {
      LocalDate d = add_days(from, k);
      if (std::find(rep.weekdays.begin(), rep.weekdays.end(), weekday_index(d)) !=
          rep.weekdays.end()) {
        return d;
      }
    }
  }
  // Repeats that name no day of their own, such as "every day" or "every 3 months", begin at once.
  return from;
}

// Writes the repeat as an iCalendar rule. Parts left out are taken from the event's start, so a
// monthly repeat on a numbered day adds none. "Every other week" starting on a Wednesday gives
// RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=WE.
std::string rrule(const Repeat& rep, LocalDate start) {
  std::string out = "RRULE:FREQ=" + rep.freq;
  if (rep.interval > 1) out += ";INTERVAL=" + std::to_string(rep.interval);
  if (rep.freq == "WEEKLY") {
    std::vector<int> days = rep.weekdays;
    if (days.empty()) days.push_back(weekday_index(start));
    // Puts the days in week order and drops doubles: "Fri, Mon and Fri" becomes MO,FR.
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    out += ";BYDAY=";
    for (std::size_t i = 0; i < days.size(); ++i) {
      if (i > 0) out += ',';
      out += kByDay[static_cast<std::size_t>(days[i])];
    }
  } else if (rep.freq == "MONTHLY" && rep.nth != 0 && rep.weekdays.size() == 1) {
    // The ordinal goes straight before the day: 1TU for the first Tuesday, -1FR for the last
    // Friday.
    out += ";BYDAY=" + std::to_string(rep.nth) + kByDay[static_cast<std::size_t>(rep.weekdays[0])];
  }
  return out;
}

}  // namespace

namespace rules {

// The patterns begin with optional blanks because read_time applies them right where a time ends.
// The last one refuses a following digit, so the から inside a range is not mistaken for a trailing
// particle.
const Connectors& connectors() {
  static const Connectors c{
      regex{R"(\s*(?:-|–|—|〜|to|until|till|til|through|thru|から)\s*)", kIcase},
      regex{R"(\s*まで)"},
      regex{R"(\s*(?:から|〜)(?!\s*\d))"},
  };
  return c;
}

// The closing $ ties the weekday to the end of the input, so callers must pass only the text
// before the date.
const std::regex& weekday_before_date() {
  static const regex re{
      R"((?:\b(?:mon|tue|tues|wed|thu|thur|thurs|fri|sat|sun)(?:day|nesday|sday|urday)?\.?,?|(?:月|火|水|木|金|土|日)曜(?:日)?|\((?:月|火|水|木|金|土|日)\))\s*$)",
      kIcase};
  return re;
}

const std::regex& weekday_after_date() {
  static const regex re{
      R"(\s*(?:\(\s*(?:(?:月|火|水|木|金|土|日)(?:曜(?:日)?)?|[a-z]{3,9}\.?)\s*\)|(?:月|火|水|木|金|土|日)曜(?:日)?|,?\s*\b(?:mon|tue|tues|wed|thu|thur|thurs|fri|sat|sun)(?:day|nesday|sday|urday)?\b\.?))",
      kIcase};
  return re;
}

}  // namespace rules

// Each reader blanks what it took, so the order of the calls matters. Addresses go first, so that
// nothing inside them is read as a date or time. Repeats go before dates, or "every Monday" would
// become a single Monday. Dates go before parts of the day, whose bare words are recognised by the
// gap a removed date leaves.
Draft parse(std::string_view text, const ParseContext& ctx) {
  const Reading r{ctx, reads_day_first(ctx.lang, ctx.tz)};
  Draft d;
  d.tz = ctx.tz;
  const std::string original = normalise(text);
  std::string s = original;

  d.attendee_emails = take_emails(s);
  auto repeat = first_of(s, {&english_repeats(), &japanese_repeats()},
                         [](const RepeatRule& rule, const Hit& m) { return rule.value(m); });
  // The Japanese word is looked for only when the English one was not found.
  const bool all_day_word = take(s, english_all_day()) || take(s, japanese_all_day());
  auto offset = first_of(s, {&english_offsets(), &japanese_offsets()},
                         [](const OffsetRule& rule, const Hit& m) { return rule.value(m); });
  auto date = read_date(s, r);
  // The value is a pointer to the matching table entry, whose meridiem, default time and today
  // flag are used further down.
  auto part = first_of(s, {&english_day_parts(), &japanese_day_parts()},
                       [](const DayPartRule& rule,
                          const Hit&) -> std::optional<const DayPartRule*> { return &rule; });
  auto time = read_time(s);
  if (time) {
    static const regex zone_after{R"(\s*([A-Za-z]{2,8})\b)"};
    if (auto z = find_at(s, zone_after, time->after)) {
      // Only a known alias is taken as a zone; in "3pm call" the word stays for the title.
      if (auto zone = alias_zone(z->groups[1].str())) {
        d.tz = *zone;
        blank(s, z->position, z->length);
      }
    }
  }
  auto length = first_of(s, {&english_lengths(), &japanese_lengths()},
                         [](const LengthRule& rule, const Hit& m) -> std::optional<int> {
                           auto n = rule.minutes(m);
                           // Lengths of zero and those above 14 days (20160 minutes) are refused,
                           // and first_of then searches on.
                           if (n && *n > 0 && *n <= 14 * 1440) return n;
                           return std::nullopt;
                         });
  d.location = take_location(s);
  for (const auto& name : take_names(s)) {
    std::string want = lower(name);
    std::optional<std::string> found;
    bool unique = true;
    // A name matches a contact when it equals, folded, the contact's full or first
    // name; only a single matching contact counts.
    for (const auto& c : ctx.contacts) {
      std::string full = lower(c.name);
      // Without a space in the name, find gives npos and substr returns the whole name, so
      // contacts with a single name work too.
      if (want != full && want != full.substr(0, full.find(' '))) continue;
      // Two entries with the same address still count as one person. Once two addresses differ,
      // the name stays unresolved.
      if (found && *found != c.email) unique = false;
      found = c.email;
    }
    if (found && unique) {
      // Someone typed both by address and by name is listed once.
      if (std::find(d.attendee_emails.begin(), d.attendee_emails.end(), *found) ==
          d.attendee_emails.end()) {
        d.attendee_emails.push_back(*found);
      }
    } else {
      d.unresolved_attendees.push_back(name);
    }
  }

  // A length, a place, a name or "all day" alone does not make the phrase recognised.
  d.recognised = date || time || offset || repeat || part;
  std::optional<Meridiem> meridiem;
  if (part) meridiem = (*part)->meridiem;

  std::optional<LocalDate> day;
  std::optional<LocalDate> last;
  // A written date beats an offset in days, which beats the today that words like "tonight" imply.
  if (date) {
    day = date->start;
    last = date->last;
  } else if (offset && offset->days > 0) {
    day = add_days(ctx.today, offset->days);
  } else if (part && (*part)->today) {
    day = ctx.today;
  }

  std::optional<int> start;
  std::optional<int> end;
  if (time) {
    start = settle(time->start, meridiem);
    if (time->end) {
      int e = settle(*time->end, meridiem);
      // 「午後3時〜5時」, "3pm to 5": an end without am/pm follows the start.
      if (time->end->meridiem == Meridiem::kUnknown && e <= *start && e + 12 * 60 > *start) {
        // In "10pm to 11" the end is 660, before the start at 1320. Twelve hours more give 1380,
        // which is 23:00.
        e += 12 * 60;
      }
      while (e <= *start) e += 1440;
      // An end past midnight stays above 1440: "10pm-2am" gives 1320 and 120 + 1440 = 1560.
      // format_wall is relied on to carry this into the next day, as it is for the minute offsets
      // below.
      end = e;
    }
  } else if (offset && offset->minutes > 0) {
    day = ctx.today;
    start = ctx.now_minutes + offset->minutes;
  } else if (part) {
    start = (*part)->default_minutes;
  }

  // "Friday 9am" said on a Friday after nine is next Friday.
  if (date && date->weekday && start && day && day_number(*day) == day_number(ctx.today) &&
      *start <= ctx.now_minutes) {
    day = add_days(*day, 7);
  }
  if (!day && start) {
    // The next time the clock shows that time; a repeat waits for its own day.
    day = *start <= ctx.now_minutes ? add_days(ctx.today, 1) : ctx.today;
    // The search starts from the day worked out above. "Every Tuesday 9am" said on a Tuesday at
    // ten therefore starts from Wednesday and finds the Tuesday after.
    if (repeat) day = first_occurrence(*repeat, *day);
  } else if (!day && repeat) {
    day = first_occurrence(*repeat, ctx.today);
  }

  if ((day && !start) || (all_day_word && !time)) {
    LocalDate first = day.value_or(ctx.today);
    d.all_day = true;
    d.start = format_date(first);
    // The end is exclusive, so a single day ends on the next one and May 5-7 ends on May 8.
    d.end = format_date(add_days(last.value_or(first), 1));
  } else {
    LocalDate on = day.value_or(ctx.today);
    // Nothing to go on: the next whole hour.
    int from = start.value_or((ctx.now_minutes / 60 + 1) * 60);
    // The end of a range wins over a length, and a length over the default.
    int to = end.value_or(from + length.value_or(ctx.default_minutes));
    d.start = format_wall(on, from);
    d.end = format_wall(on, to);
    day = on;
  }
  if (repeat) d.recurrence = rrule(*repeat, day.value_or(ctx.today));

  // The strings that go into the JSON must be valid UTF-8, since nlohmann::json throws by default
  // when it serialises invalid bytes.
  d.title = clean_utf8(leftover_title(s));
  if (d.title.empty()) {
    d.title = clean_utf8(original);
    d.title_is_text = true;
  }
  if (d.location) d.location = clean_utf8(*d.location);
  for (auto& name : d.unresolved_attendees) name = clean_utf8(name);
  if (ctx.lang == "en" && !d.title.empty() &&
      std::islower(static_cast<unsigned char>(d.title[0]))) {
    d.title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(d.title[0])));
  }
  return d;
}

// Fields without a value are left out, not written as null. The flags recognised and title_is_text
// are not written, so a caller that needs them must read the draft itself.
nlohmann::json to_json(const Draft& d) {
  nlohmann::json j = {
      {"title", d.title}, {"allDay", d.all_day}, {"start", d.start}, {"end", d.end}, {"tz", d.tz}};
  if (d.location) j["location"] = *d.location;
  if (!d.attendee_emails.empty()) j["attendeeEmails"] = d.attendee_emails;
  if (!d.unresolved_attendees.empty()) j["unresolvedAttendees"] = d.unresolved_attendees;
  if (d.recurrence) j["recurrence"] = nlohmann::json::array({*d.recurrence});
  return j;
}

}  // namespace ferrowin::cloud::capture
