/*
 * Turns a week's events, completions and annotations into a digest, and the digest into a short
 * story in English or Japanese. summarize places the inputs on the seven days; write_narrative has
 * facts_of reduce that digest once and hands the facts to the writer for the language. fingerprint
 * hashes the raw inputs instead of the digest, so an edit that leaves the counts alone, such as a
 * new event title, still changes it. No state is kept between calls.
 */
#include "journal/narrative.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

#include "core/crypto.hpp"
#include "core/instant.hpp"
#include "core/text.hpp"

namespace ferrowin::cloud::journal {
namespace {

using nlohmann::json;

// A missing key, a value that is not text and an entry that is not an object all give empty text
// instead of throwing.
std::string str(const json& e, const char* key) {
  auto it = e.find(key);
  return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Events left out here are missing from the counts but still part of the fingerprint.
bool counts(const WeekEvent& e) {
  return e.status != "cancelled" && e.response_status != "declined";
}

// Where instants fall in the week: the first instant of each of its 7 days and
// of the next Monday, worked out once rather than converting every event.
class WeekClock {
 public:
  // Each day's start is asked of the zone rather than found by adding 24 hours, so a day of 23 or
  // 25 hours around a clock change keeps its true bounds.
  WeekClock(Day week, const date::time_zone& zone) {
    for (std::size_t i = 0; i < starts_.size(); ++i) {
      starts_[i] = day_start_ms(week + date::days{static_cast<int>(i)}, zone);
    }
  }
  // -1 before the week, 0..6 in it, 7 after it.
  [[nodiscard]] int day_of(std::int64_t ms) const {
    // The search finds the first start later than ms, so an instant exactly on a start belongs to
    // the day it opens: ms equal to starts_[2] finds position 3 and gives day 2. The next Monday's
    // start finds position 8 and gives 7.
    auto it = std::upper_bound(starts_.begin(), starts_.end(), ms);
    return static_cast<int>(it - starts_.begin()) - 1;
  }

 private:
  std::array<std::int64_t, 8> starts_{};
};

// The first and last day indices (-1..7) an event touches; nullopt when unreadable.
std::optional<std::pair<int, int>> event_days(const WeekEvent& e, Day week,
                                              const WeekClock& clock) {
  if (e.all_day) {
    // Only the date part is read, so a time after it does no harm.
    auto s = parse_day(std::string_view(e.start).substr(0, 10));
    auto end = parse_day(std::string_view(e.end).substr(0, 10));
    if (!s) return std::nullopt;
    // The end date is exclusive: 2026-03-02 to 2026-03-04 covers the 2nd and the 3rd. An end that
    // is unreadable or not after the start leaves a one-day event.
    const Day last = end && *end > *s ? *end - date::days{1} : *s;
    auto index = [week](Day d) {
      // Days outside the week collapse to -1 or 7, the same values day_of gives, so summarize can
      // clip all-day and timed events alike.
      return static_cast<int>(std::clamp<std::int64_t>((d - week).count(), -1, 7));
    };
    return std::pair{index(*s), index(last)};
  }
  auto s = instant::parse_ms(e.start);
  auto end = instant::parse_ms(e.end);
  // Timed events need both ends. One whose end is not after its start counts on its start day.
  if (!s || !end) return std::nullopt;
  // The end is exclusive: an event ending at midnight stays on its day.
  return std::pair{clock.day_of(*s), *end > *s ? clock.day_of(*end - 1) : clock.day_of(*s)};
}

// Appends s as a JSON string the way json::dump writes one: quotes, backslashes
// and control characters escaped, everything else as it is.
void append_json_string(std::string& out, std::string_view s) {
  out += '"';
  for (const char ch : s) {
    // As a signed char, a byte of non-ASCII text could be negative and be escaped as a control
    // character.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          constexpr char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

struct Mood {
  const char* emoji;
  const char* en;
  const char* ja;
};
// Ordered from mood 1 to mood 5, so mood m is at index m - 1.
constexpr std::array<Mood, 5> kMoods{{{"😞", "Rough", "つらい"},
                                      {"😕", "Off", "いまいち"},
                                      {"😐", "Fine", "ふつう"},
                                      {"🙂", "Good", "よい"},
                                      {"😄", "Great", "最高"}}};
// Indexed like weekday_index, with Monday first.
constexpr std::array<const char*, 7> kWeekdaysEn{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                 "Friday", "Saturday", "Sunday"};
constexpr std::array<const char*, 7> kWeekdaysJa{"月曜日", "火曜日", "水曜日", "木曜日",
                                                 "金曜日", "土曜日", "日曜日"};

bool ends_with_stop(std::string_view s) {
  for (std::string_view stop : {".", "!", "?", "。", "！", "？"}) {
    if (s.size() >= stop.size() && s.substr(s.size() - stop.size()) == stop) return true;
  }
  return false;
}

// What the narrative says, worked out once for both languages.
struct Facts {
  int events = 0;
  int busiest = -1;  // day index, -1 without events
  int busiest_count = 0;
  int completions = 0;
  int mood_days = 0;
  int usual_mood = 0;  // 1..5, 0 without moods
  // The earliest day with the highest mood, -1 without moods.
  int best_day = -1;
  bool steady = false;  // every logged mood the same
  int note_days = 0;
  // The week note's first sentence, empty when there is none.
  std::string quote;
};

Facts facts_of(const WeekDigest& d) {
  Facts f;
  f.events = d.event_count;
  f.completions = d.completion_count;
  // Slot 0 stays unused so that a mood is its own index.
  std::array<int, 6> tally{};
  int best = 0;
  for (int i = 0; i < 7; ++i) {
    const auto& day = d.days[static_cast<std::size_t>(i)];
    // Only a higher count takes over, so the earliest of equally busy days is named.
    if (day.event_count > f.busiest_count) {
      f.busiest_count = day.event_count;
      f.busiest = i;
    }
    // A mood outside 1 to 5 is ignored; it would index past the tally or the mood names.
    if (day.mood && *day.mood >= 1 && *day.mood <= 5) {
      ++f.mood_days;
      ++tally[static_cast<std::size_t>(*day.mood)];
      if (*day.mood > best) {
        best = *day.mood;
        f.best_day = i;
      }
    }
    if (day.note && !text::trim(*day.note).empty()) ++f.note_days;
  }
  // The most frequent mood; among equally frequent ones, the one nearest the
  // week's average (a brighter one on a tie), so 4, 2, 5 reads as "Good".
  int sum = 0;
  int top = 0;
  for (int m = 1; m <= 5; ++m) {
    sum += m * tally[static_cast<std::size_t>(m)];
    top = std::max(top, tally[static_cast<std::size_t>(m)]);
  }
  int best_distance = 0;
  // For moods 4, 2, 5 the sum is 11 over 3 days and each count is 1. Mood 5 is |15 - 11| = 4 away,
  // 4 is |12 - 11| = 1 and takes over, and 2 is |6 - 11| = 5, so 4 stays. Going down from 5 with a
  // strict comparison keeps the brighter mood on a tie. Without the mood_days test, a week with no
  // moods would match every empty slot.
  for (int m = 5; m >= 1 && f.mood_days > 0; --m) {
    if (tally[static_cast<std::size_t>(m)] != top) continue;
    const int distance = std::abs(m * f.mood_days - sum);  // |m − mean| scaled by the day count
    if (f.usual_mood == 0 || distance < best_distance) {
      f.usual_mood = m;
      best_distance = distance;
    }
  }
  // A single logged mood is steady too, which is why the writers test for one mood day first.
  f.steady = f.mood_days > 0 && tally[static_cast<std::size_t>(f.usual_mood)] == f.mood_days;
  if (d.week_note) f.quote = first_sentence(*d.week_note);
  return f;
}

std::string plural(int n, const char* one, const char* many) {
  return n == 1 ? std::string("one ") + one : std::to_string(n) + " " + many;
}

std::string english(const Facts& f) {
  std::string out;
  auto say = [&out](const std::string& s) {
    if (!out.empty()) out += ' ';
    out += s;
  };
  // busiest is -1 without events, so this case must be handled before the weekday names are
  // indexed.
  if (f.events == 0) {
    say("Your calendar was clear this week.");
  } else if (f.events == 1) {
    // An event lasting several days is named by the first day it touches in the week.
    say("You had one event this week, on " +
        std::string(kWeekdaysEn[static_cast<std::size_t>(f.busiest)]) + ".");
  } else {
    say("You had " + std::to_string(f.events) + " events this week, and " +
        kWeekdaysEn[static_cast<std::size_t>(f.busiest)] + " was the busiest day with " +
        std::to_string(f.busiest_count) + ".");
  }
  if (f.completions > 0) {
    say("You finished " + plural(f.completions, "task or habit", "tasks and habits") + ".");
  }
  if (f.mood_days > 0) {
    const Mood& usual = kMoods[static_cast<std::size_t>(f.usual_mood - 1)];
    const std::string face = std::string(usual.en) + " (" + usual.emoji + ")";
    if (f.mood_days == 1) {
      say(std::string("On ") + kWeekdaysEn[static_cast<std::size_t>(f.best_day)] + " you felt " +
          face + ".");
    } else if (f.steady) {
      say("Your mood held steady at " + face + " all week.");
    } else {
      say("Your mood was mostly " + face + ", and " +
          kWeekdaysEn[static_cast<std::size_t>(f.best_day)] + " felt best.");
    }
  }
  if (f.note_days > 0) {
    say("You wrote a day note on " + plural(f.note_days, "day", "days") + ".");
  }
  if (!f.quote.empty()) {
    // A full stop is added only when the quote brings no closing mark of its own.
    say("You noted: “" + f.quote + (ends_with_stop(f.quote) ? "”" : ".”"));
  }
  return out;
}

// Takes the same branches as english in the same order, so a new fact needs a sentence in both.
// Sentences follow each other without a space.
std::string japanese(const Facts& f) {
  std::string out;
  if (f.events == 0) {
    out += "今週はカレンダーに予定のない一週間でした。";
  } else if (f.events == 1) {
    out += std::string("今週の予定は") + kWeekdaysJa[static_cast<std::size_t>(f.busiest)] +
           "の1件だけでした。";
  } else {
    out += "今週は予定が" + std::to_string(f.events) + "件あり、いちばん忙しかったのは" +
           kWeekdaysJa[static_cast<std::size_t>(f.busiest)] + "（" +
           std::to_string(f.busiest_count) + "件）でした。";
  }
  if (f.completions > 0) {
    out += "タスクと習慣を" + std::to_string(f.completions) + "件こなしました。";
  }
  if (f.mood_days > 0) {
    const Mood& usual = kMoods[static_cast<std::size_t>(f.usual_mood - 1)];
    const std::string face = std::string("「") + usual.ja + "」" + usual.emoji;
    if (f.mood_days == 1) {
      out += std::string(kWeekdaysJa[static_cast<std::size_t>(f.best_day)]) + "の気分は" + face +
             "でした。";
    } else if (f.steady) {
      out += "気分は一週間を通して" + face + "でした。";
    } else {
      out += "気分はおおむね" + face + "で、いちばん良かったのは" +
             kWeekdaysJa[static_cast<std::size_t>(f.best_day)] + "でした。";
    }
  }
  if (f.note_days > 0) out += std::to_string(f.note_days) + "日分の日記を書きました。";
  if (!f.quote.empty()) out += "週のメモには「" + f.quote + "」とあります。";
  return out;
}

}  // namespace

WeekDigest summarize(const WeekInputs& in) {
  WeekDigest d;
  for (std::size_t i = 0; i < 7; ++i) {
    d.days[i].date = format_day(in.week + date::days{static_cast<int>(i)});
  }
  // Matching is by date text: an annotation dated outside the week is dropped, and the later of
  // two with one date wins.
  for (const auto& a : in.days) {
    for (auto& day : d.days) {
      if (day.date != a.date) continue;
      day.mood = a.mood;
      day.note = a.note;
    }
  }
  // Without a zone no instant can be placed on a day, so the event and completion counts stay 0
  // while moods and notes are still filled in.
  if (in.zone != nullptr) {
    const WeekClock clock(in.week, *in.zone);
    for (const auto& e : in.events) {
      if (!counts(e)) continue;
      auto span = event_days(e, in.week, clock);
      if (!span) continue;
      // Clips the span to the week: an event from the Sunday before to Tuesday gives -1 and 1 and
      // counts on days 0 and 1. One wholly before ends up as 0 to -1 and one wholly after as 7 to
      // 6, so neither counts.
      const int first = std::max(span->first, 0);
      const int last = std::min(span->second, 6);
      for (int i = first; i <= last; ++i) ++d.days[static_cast<std::size_t>(i)].event_count;
      // An event counts once for the week however many days it touches, so the daily counts may
      // add up to more.
      if (first <= last) ++d.event_count;
    }
    for (const auto& c : in.completions) {
      auto at = instant::parse_ms(str(c, "at"));
      if (!at) continue;
      const int i = clock.day_of(*at);
      if (i < 0 || i > 6) continue;
      ++d.days[static_cast<std::size_t>(i)].completion_count;
      ++d.completion_count;
    }
  }
  for (const auto& day : d.days) {
    if (day.mood || (day.note && !day.note->empty())) ++d.logged_days;
  }
  d.week_note = in.week_note;
  return d;
}

bool is_empty(const WeekDigest& d) {
  return d.event_count == 0 && d.completion_count == 0 && d.logged_days == 0;
}

std::string fingerprint(const WeekInputs& in) {
  // The text is written directly rather than as a JSON tree, but byte for byte
  // as json::dump of {completions, days, events, weekNote} writes it, so the
  // fingerprints already stored with reviews keep matching.
  std::vector<const WeekEvent*> events;
  events.reserve(in.events.size());
  for (const auto& e : in.events) events.push_back(&e);
  // All the fields that are written take part in the order, so events that still tie produce the
  // same text and their order cannot alter the hash.
  auto key = [](const WeekEvent* e) {
    return std::tie(e->title, e->start, e->end, e->status, e->response_status);
  };
  std::sort(events.begin(), events.end(),
            [&key](const WeekEvent* a, const WeekEvent* b) { return key(a) < key(b); });
  std::vector<std::pair<std::string, std::string>> completions;
  for (const auto& c : in.completions) completions.emplace_back(str(c, "title"), str(c, "at"));
  // Sorting makes the hash independent of the order completions arrive in. The days are not sorted
  // here and are hashed in the order given.
  std::sort(completions.begin(), completions.end());

  std::string out;
  out.reserve(256 + 96 * events.size());
  auto list = [&out](const auto& items, const auto& write) {
    out += '[';
    bool first = true;
    for (const auto& item : items) {
      if (!first) out += ',';
      first = false;
      out += '[';
      write(item);
      out += ']';
    }
    out += ']';
  };
  // Null and empty text are written differently, so they give different fingerprints.
  auto text_or_null = [&out](const std::optional<std::string>& s) {
    if (s) {
      append_json_string(out, *s);
    } else {
      out += "null";
    }
  };
  // The keys must stay in alphabetical order, the order in which nlohmann::json writes an object's
  // keys by default.
  out += "{\"completions\":";
  list(completions, [&out](const auto& c) {
    append_json_string(out, c.first);
    out += ',';
    append_json_string(out, c.second);
  });
  out += ",\"days\":";
  list(in.days, [&](const Annotation& a) {
    append_json_string(out, a.date);
    out += ',';
    out += a.mood ? std::to_string(*a.mood) : "null";
    out += ',';
    text_or_null(a.note);
  });
  out += ",\"events\":";
  list(events, [&out](const WeekEvent* e) {
    // The last field is written after the loop so that no comma trails it.
    for (const std::string* field : {&e->title, &e->start, &e->end, &e->status}) {
      append_json_string(out, *field);
      out += ',';
    }
    append_json_string(out, e->response_status);
  });
  out += ",\"weekNote\":";
  text_or_null(in.week_note);
  out += '}';
  return crypto::sha256_hex(out);
}

// Any language other than "ja" gets English.
std::string write_narrative(const WeekDigest& d, std::string_view lang) {
  if (is_empty(d)) {
    return lang == "ja" ? "今週はまだ何も記録されていません。"
                        : "Nothing was logged this week, so there is no story to tell yet.";
  }
  const Facts f = facts_of(d);
  return lang == "ja" ? japanese(f) : english(f);
}

// The sentence ends at a line break, which is left out, or at a stop, which is kept. An ASCII stop
// counts only before a space, a newline or the end: "Shipped v1.5 today. Tired." gives "Shipped
// v1.5 today."
std::string first_sentence(std::string_view s) {
  const std::string trimmed = text::trim(s);
  std::string_view t = trimmed;
  std::size_t end = t.size();
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\n' || t[i] == '\r') {
      end = i;
      break;
    }
    if ((t[i] == '.' || t[i] == '!' || t[i] == '?') &&
        (i + 1 == t.size() || t[i + 1] == ' ' || t[i + 1] == '\n')) {
      end = i + 1;
      break;
    }
    bool wide_stop = false;
    for (std::string_view stop : {"。", "！", "？"}) {
      // Wide stops need no space after them, as Japanese puts none there. They take several bytes,
      // so the end moves by the stop's full size.
      if (t.substr(i, stop.size()) == stop) {
        end = i + stop.size();
        wide_stop = true;
        break;
      }
    }
    if (wide_stop) break;
  }
  std::string out = text::trim(t.substr(0, end));
  // At most 200 code points, cut on a character boundary.
  std::size_t points = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character, so only the first byte of each one is
    // counted.
    if ((static_cast<unsigned char>(out[i]) & 0xC0) == 0x80) continue;
    // At the 201st character, i is its first byte, so the cut keeps 200 whole characters and adds
    // the ellipsis. Text of exactly 200 is left as it is.
    if (++points > 200) {
      out = out.substr(0, i) + "…";
      break;
    }
  }
  return out;
}

}  // namespace ferrowin::cloud::journal
