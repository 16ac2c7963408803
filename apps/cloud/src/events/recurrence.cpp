/*
 * Reads stored repeat rules and lists their occurrences through libical. The stored text is split
 * into a rule and added dates, and for_each_occurrence merges both into one run ordered by wall
 * time, handing occurrences to a visitor that stops the walk by returning false. New rules are
 * meant to pass check_rule_line for syntax and check_rule_load for density. SeriesExpander puts
 * caches in front of the walk: whole lists for series with a count, time chunks for the others,
 * and a note of series that have run out; one mutex guards them.
 */
#include "events/recurrence.hpp"

#include <libical/ical.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>

namespace ferrowin::cloud::events {
namespace {

// Guards against rules that produce huge numbers of occurrences before a window.
constexpr int kMaxSteps = 200000;

// Lets a unique_ptr release the iterator on every way out of the walk.
struct IterDeleter {
  void operator()(icalrecur_iterator* it) const { icalrecur_iterator_free(it); }
};

icaltimetype to_ical(LocalSeconds wall, bool all_day) {
  // Rounds down, not toward zero, so a wall before 1970 still gets a time of day from 00:00 up.
  const auto day = date::floor<date::days>(wall);
  const date::year_month_day ymd{day};
  const date::hh_mm_ss<std::chrono::seconds> hms{wall - day};
  icaltimetype t = icaltime_null_time();
  t.year = static_cast<int>(ymd.year());
  t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  t.is_date = all_day ? 1 : 0;
  if (!all_day) {
    t.hour = static_cast<int>(hms.hours().count());
    t.minute = static_cast<int>(hms.minutes().count());
    t.second = static_cast<int>(hms.seconds().count());
  }
  return t;  // floating: no zone
}

LocalSeconds from_ical(const icaltimetype& t) {
  const date::year_month_day ymd{date::year{t.year}, date::month(static_cast<unsigned>(t.month)),
                                 date::day(static_cast<unsigned>(t.day))};
  return LocalSeconds{date::local_days{ymd}.time_since_epoch()} + std::chrono::hours(t.hour) +
         std::chrono::minutes(t.minute) + std::chrono::seconds(t.second);
}

// At most one of the two limits is set, depending on whether UNTIL was a date or a date-time.
struct ParsedRule {
  icalrecurrencetype rec;
  // UNTIL taken out of the rule and applied here: libical compares it to the
  // floating walls as if they were UTC, which is wrong in any other zone.
  std::optional<Seconds> until_instant;
  std::optional<date::year_month_day> until_date;
};

std::optional<ParsedRule> parse(const std::string& rule) {
  // The libical error state outlasts a call; a leftover error from earlier would make the test
  // below refuse a good rule.
  icalerror_clear_errno();
  ParsedRule p{icalrecurrencetype_from_string(rule.c_str()), std::nullopt, std::nullopt};
  if (p.rec.freq == ICAL_NO_RECURRENCE || icalerrno != ICAL_NO_ERROR) return std::nullopt;
  if (!icaltime_is_null_time(p.rec.until)) {
    const icaltimetype u = p.rec.until;
    if (u.is_date) {
      p.until_date =
          date::year_month_day{date::year{u.year}, date::month(static_cast<unsigned>(u.month)),
                               date::day(static_cast<unsigned>(u.day))};
    } else {
      // The fields are taken as UTC: UNTIL=20260331T220000Z becomes the instant 22:00 UTC, to be
      // compared with instants rather than walls.
      p.until_instant = Seconds{from_ical(u).time_since_epoch()};
    }
    p.rec.until = icaltime_null_time();
  }
  return p;
}

// Line breaks are not among these, which matters because the stored form is split at them.
bool allowed_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '=' || c == ';' || c == ',' ||
         c == '-' || c == '+';
}

}  // namespace

// Success returns the rule text without its prefix and with an empty error; a refusal returns no
// rule and a message for the user.
RuleCheck check_rule_line(std::string_view line) {
  constexpr std::string_view prefix = "RRULE:";
  if (line.substr(0, prefix.size()) != prefix) {
    return {std::nullopt, "The repeat rule must be one line starting with \"RRULE:\"."};
  }
  std::string rule(line.substr(prefix.size()));
  if (rule.empty() || rule.size() > 300) {
    return {std::nullopt, "The repeat rule is empty or too long."};
  }
  for (char c : rule) {
    if (!allowed_char(c)) return {std::nullopt, "The repeat rule contains invalid characters."};
  }
  auto parsed = parse(rule);
  if (!parsed) return {std::nullopt, "The repeat rule could not be understood."};
  const auto freq = parsed->rec.freq;
  if (freq != ICAL_DAILY_RECURRENCE && freq != ICAL_WEEKLY_RECURRENCE &&
      freq != ICAL_MONTHLY_RECURRENCE && freq != ICAL_YEARLY_RECURRENCE) {
    return {std::nullopt, "Events can repeat daily, weekly, monthly or yearly."};
  }
  // A rule without COUNT has 0 here, so 0 must pass.
  if (parsed->rec.count < 0 || parsed->rec.count > 5000) {
    return {std::nullopt, "A repeat can have at most 5,000 occurrences."};
  }
  if (parsed->rec.interval < 1) {
    return {std::nullopt, "The repeat interval must be at least 1."};
  }
  return {rule, {}};
}

namespace {

// Month days no month in the rule has (BYMONTHDAY=31;BYMONTH=4): libical would
// search for years before giving up, so such rules are caught without walking them.
bool month_days_never_match(const icalrecurrencetype& rec) {
  // Without month days there is nothing that could fail to match. Unused slots of the libical
  // arrays hold ICAL_RECURRENCE_ARRAY_MAX.
  if (rec.by_month_day[0] == ICAL_RECURRENCE_ARRAY_MAX) return false;
  // Indexed by month, with slot 0 as filler. February has 29, so BYMONTHDAY=29;BYMONTH=2 counts as
  // possible.
  static constexpr int kMostDays[] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::vector<int> months;
  for (int i = 0; i < ICAL_BY_MONTH_SIZE && rec.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
    months.push_back(icalrecurrencetype_month_month(rec.by_month[i]));
  }
  if (months.empty()) months = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  for (int i = 0; i < ICAL_BY_MONTHDAY_SIZE && rec.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX;
       ++i) {
    // Negative days count from the month's end and need just as long a month: -30 in February asks
    // for 30 days, which is more than 29, and never matches.
    const int day = std::abs(rec.by_month_day[i]);
    for (int m : months) {
      if (m >= 1 && m <= 12 && day >= 1 && day <= kMostDays[m]) return false;
    }
  }
  return true;
}

}  // namespace

// Takes apart text such as "FREQ=DAILY", a line break and "RDATE:2026-03-05,2026-03-09" into the
// rule and two added dates. If several lines are rules, the last one wins.
RecurrenceSet split_recurrence(const std::string& stored) {
  constexpr std::string_view kAdded = "RDATE:";
  RecurrenceSet out;
  std::size_t from = 0;
  // Ends for certain, because the last line sets `from` one past the size. A trailing line break
  // just gives one more empty line, which is skipped.
  while (from <= stored.size()) {
    std::size_t end = stored.find('\n', from);
    if (end == std::string::npos) end = stored.size();
    const std::string_view line = std::string_view(stored).substr(from, end - from);
    if (line.substr(0, kAdded.size()) == kAdded) {
      std::size_t at = kAdded.size();
      while (at < line.size()) {
        std::size_t comma = line.find(',', at);
        if (comma == std::string_view::npos) comma = line.size();
        // Skips empty items, as between two commas in a row.
        if (comma > at) out.added.emplace_back(line.substr(at, comma - at));
        at = comma + 1;
      }
    } else if (!line.empty()) {
      out.rule = std::string(line);
    }
    from = end + 1;
  }
  return out;
}

// The reverse of split_recurrence. Without added dates the rule comes back as it is, possibly
// unset; without a rule the result is the RDATE line alone.
std::optional<std::string> join_recurrence(const std::optional<std::string>& rule,
                                           const std::vector<std::string>& added) {
  if (added.empty()) return rule;
  std::string out = rule ? *rule + "\n" : std::string();
  out += "RDATE:";
  for (std::size_t i = 0; i < added.size(); ++i) out += (i ? "," : "") + added[i];
  return out;
}

namespace {

// The added dates as occurrences, with the series' first one (a series without a
// rule starts there), in order and without repeats.
std::vector<Occurrence> added_occurrences(const std::vector<std::string>& keys,
                                          LocalSeconds first_wall, bool all_day,
                                          const date::time_zone* zone, bool with_first) {
  // All-day and zoneless series have no real instant, so the wall's digits are read as UTC.
  const auto at_wall = [&](LocalSeconds wall) {
    return Occurrence{wall, (all_day || zone == nullptr) ? Seconds{wall.time_since_epoch()}
                                                         : wall_to_instant(wall, *zone)};
  };
  std::vector<Occurrence> out;
  // Needed only without a rule, since a rule's walk starts from the first wall itself.
  if (with_first) out.push_back(at_wall(first_wall));
  for (const std::string& key : keys) {
    if (all_day) {
      // A date-time added to an all-day series counts for its date.
      auto d = parse_date(std::string_view(key).substr(0, 10));
      if (d) out.push_back(at_wall(LocalSeconds{date::local_days{*d}.time_since_epoch()}));
      continue;
    }
    // Full instants are tried before dates. Keys that are neither are skipped without an error.
    if (auto instant = parse_instant(key)) {
      const LocalSeconds wall =
          zone ? instant_to_wall(*instant, *zone) : LocalSeconds{instant->time_since_epoch()};
      out.push_back({wall, *instant});
    } else if (auto d = parse_date(key)) {
      // A date added to a timed series starts at the series' time of day.
      const auto day = date::floor<date::days>(first_wall);
      // With a first wall of 2026-03-02T09:00, the added date 2026-03-05 gives 2026-03-05T09:00.
      out.push_back(
          at_wall(LocalSeconds{date::local_days{*d}.time_since_epoch()} + (first_wall - day)));
    }
  }
  // unique drops neighbours only, hence the sort first. Equality goes by wall alone, so two
  // instants showing the same wall count as one occurrence.
  std::sort(out.begin(), out.end(),
            [](const Occurrence& a, const Occurrence& b) { return a.wall < b.wall; });
  out.erase(std::unique(out.begin(), out.end(),
                        [](const Occurrence& a, const Occurrence& b) { return a.wall == b.wall; }),
            out.end());
  std::erase_if(out, [](const Occurrence& o) {
    return !in_supported_years(o.wall) || !in_supported_years(o.instant);
  });
  return out;
}

// Walks the rule alone; returns false when `visit` stopped the walk.
bool walk_rule(const ParsedRule& parsed, LocalSeconds first_wall, bool all_day,
               const date::time_zone* zone, const std::function<bool(const Occurrence&)>& visit,
               std::optional<LocalSeconds> from) {
  // A rule with no occurrences has ended by itself, which is reported as true, so that added dates
  // are still visited.
  if (month_days_never_match(parsed.rec)) return true;
  std::unique_ptr<icalrecur_iterator, IterDeleter> it(
      icalrecur_iterator_new(parsed.rec, to_ical(first_wall, all_day)));
  if (!it) return true;
  // Jumping ahead keeps a window years after the first occurrence cheap. A jump
  // restarts an hourly or minutely interval's count at the new start, losing
  // its phase: those walk from the first occurrence.
  const bool keeps_phase = parsed.rec.freq > ICAL_HOURLY_RECURRENCE || parsed.rec.interval <= 1;
  // A rule with COUNT has to be counted from its first occurrence and can't jump. A start before
  // the first wall would produce occurrences ahead of the series.
  if (from && *from > first_wall && parsed.rec.count == 0 && keeps_phase) {
    icalrecur_iterator_set_start(it.get(), to_ical(*from, all_day));
  }
  // When the steps run out, the walk ends as if the rule were over.
  for (int step = 0; step < kMaxSteps; ++step) {
    const icaltimetype next = icalrecur_iterator_next(it.get());
    if (icaltime_is_null_time(next)) return true;
    const LocalSeconds wall = from_ical(next);
    const Seconds instant = (all_day || zone == nullptr) ? Seconds{wall.time_since_epoch()}
                                                         : wall_to_instant(wall, *zone);
    // Nothing past the year 9999 has a stored form; such a series just ends there.
    if (!in_supported_years(wall) || !in_supported_years(instant)) return true;
    if (parsed.until_instant) {
      // An all-day series compares dates: UNTIL's UTC date still counts.
      if (all_day
              ? date::floor<date::days>(instant) > date::floor<date::days>(*parsed.until_instant)
              : instant > *parsed.until_instant) {
        return true;
      }
    }
    // Compares the local date and includes it: UNTIL=20260331 still lets through an occurrence at
    // 23:00 on that day.
    if (parsed.until_date &&
        date::year_month_day{date::floor<date::days>(wall)} > *parsed.until_date) {
      return true;
    }
    if (!visit({wall, instant})) return false;
  }
  return true;
}

}  // namespace

// `from` is a hint for speed, not a filter: added dates and rules that can't jump still deliver
// earlier occurrences, so callers must skip those themselves. An unreadable rule yields nothing,
// not even its added dates.
void for_each_occurrence(const std::string& stored, LocalSeconds first_wall, bool all_day,
                         const date::time_zone* zone,
                         const std::function<bool(const Occurrence&)>& visit,
                         std::optional<LocalSeconds> from) {
  const RecurrenceSet set = split_recurrence(stored);
  std::optional<ParsedRule> parsed;
  if (set.rule) {
    parsed = parse(*set.rule);
    if (!parsed) return;
  }
  const std::vector<Occurrence> added =
      added_occurrences(set.added, first_wall, all_day, zone, !parsed);
  // The position in the added dates is shared by all calls of flush, so each date is handled once.
  std::size_t next = 0;
  // Added occurrences before `before` (all that are left when null) go first; one
  // on the same wall as the rule's is that occurrence.
  const auto flush = [&](const Occurrence* before) {
    while (next < added.size() && (before == nullptr || added[next].wall < before->wall)) {
      if (!visit(added[next++])) return false;
    }
    // Drops the added date without visiting it, because the rule's occurrence on the same wall is
    // visited right after.
    if (before != nullptr && next < added.size() && added[next].wall == before->wall) ++next;
    return true;
  };
  if (parsed) {
    const bool went_on = walk_rule(
        *parsed, first_wall, all_day, zone,
        [&](const Occurrence& o) { return flush(&o) && visit(o); }, from);
    // After the visitor has said stop, the remaining added dates must not reach it.
    if (!went_on) return;
  }
  // Added dates after the rule's end, or all of them when there is no rule.
  flush(nullptr);
}

// Tries the rule out from its start and returns the reason for a refusal, or empty text if it may
// be stored.
std::string check_rule_load(const std::string& stored, LocalSeconds first_wall, bool all_day,
                            const date::time_zone* zone) {
  // Added dates are a list the file spelled out: only the rule can run away.
  const std::optional<std::string> only_rule = split_recurrence(stored).rule;
  if (!only_rule) return {};
  const std::string& rule = *only_rule;
  auto parsed = parse(rule);
  if (!parsed) return "The repeat rule could not be understood.";
  if (month_days_never_match(parsed->rec)) {
    return "The repeat rule never repeats; check its days and months.";
  }
  const bool bounded =
      parsed->rec.count > 0 || parsed->until_instant.has_value() || parsed->until_date.has_value();
  // Two years from the start show the rule's density and whether it keeps going.
  const LocalSeconds probe_end = first_wall + date::days{2 * 366};
  std::deque<LocalSeconds> recent;
  bool dense = false;
  bool reached_end = false;
  int seen = 0;
  for_each_occurrence(rule, first_wall, all_day, zone, [&](const Occurrence& o) {
    // Counts the occurrence beyond the probe as well, which shows that the rule goes on.
    ++seen;
    if (o.wall >= probe_end) {
      reached_end = true;
      return false;
    }
    // Holds the walls of the last 62 days: an occurrence on day 62 pushes out the one on day 0.
    // The newest wall keeps the queue from running empty.
    recent.push_back(o.wall);
    while (recent.front() + date::days{62} <= o.wall) recent.pop_front();
    if (recent.size() > static_cast<std::size_t>(kMaxOccurrencesPerWindow)) {
      dense = true;
      return false;
    }
    return true;
  });
  if (dense) {
    return "The repeat rule makes more than " + std::to_string(kMaxOccurrencesPerWindow) +
           " occurrences in 62 days; repeat less often.";
  }
  // Happens, for example, when UNTIL lies before the start.
  if (seen == 0) return "The repeat rule has no occurrence from this start.";
  // A rule every five years has a single occurrence within the probe, but its next one lies past
  // the end and sets reached_end, so it is accepted.
  if (!bounded && !reached_end && seen < 2) {
    return "The repeat rule never repeats; check its days and months.";
  }
  return {};
}

// Tells the series that are kept as one whole list from those walked in chunks. An unreadable rule
// gives false.
bool has_count(const std::string& stored) {
  // A series of added dates alone ends after them.
  const std::optional<std::string> rule = split_recurrence(stored).rule;
  if (!rule) return true;
  auto parsed = parse(*rule);
  return parsed && parsed->rec.count > 0;
}

namespace {

// Holds everything the walk depends on, so a changed start, zone or kind leads to a new entry
// instead of a stale one.
std::string rule_key(const std::string& rule, LocalSeconds first_wall, bool all_day,
                     const date::time_zone* zone) {
  return rule + "|" + format_wall(first_wall) + "|" +
         (zone ? std::string(zone->name()) : std::string("*")) + "|" + (all_day ? "d" : "t");
}

}  // namespace

// Visits the occurrences from `from` on, in order, until the visitor returns false. Unlike
// for_each_occurrence, it filters out all earlier ones.
void SeriesExpander::each(const std::string& rule, LocalSeconds first_wall, bool all_day,
                          const date::time_zone* zone,
                          const std::function<bool(const Occurrence&)>& visit,
                          std::optional<LocalSeconds> from) {
  constexpr std::size_t kMaxRules = 1024;
  std::string key = rule_key(rule, first_wall, all_day, zone);
  // Series without a count can be entered anywhere, so they are cut into chunks. UNTIL alone does
  // not make a series counted.
  if (!has_count(rule)) {
    const LocalSeconds start = from && *from > first_wall ? *from : first_wall;
    {
      std::lock_guard lock(mutex_);
      auto dead = exhausted_.find(key);
      // The note says that nothing comes at or after the noted wall. If it was made for 2030, a
      // search from 2031 stops here, while one from 2028 has to look.
      if (dead != exhausted_.end() && dead->second <= start) {
        ++spared_;
        return;
      }
    }
    bool any = false;
    bool ended = false;
    std::int64_t index = chunk_index(start);
    // Limits the work for one call. Running out of hops leaves `ended` false, so the series is not
    // noted as exhausted.
    for (int hop = 0; hop < kMaxChunkHops; ++hop) {
      const auto chunk = chunk_at(key, rule, first_wall, all_day, zone, index);
      if (!chunk) {
        // Too dense to keep (stored before such rules were refused): walk on.
        const LocalSeconds on =
            std::max(start, LocalSeconds{std::chrono::seconds(index * kChunkSeconds)});
        // Earlier chunks were already delivered, so the walk resumes at the later of the start and
        // this chunk's beginning, and the visitor wrapper drops what comes before that.
        for_each_occurrence(
            rule, first_wall, all_day, zone,
            [&](const Occurrence& o) { return o.wall < on || visit(o); }, on);
        return;
      }
      for (const Occurrence& o : chunk->occurrences) {
        // The first chunk usually begins before the start asked for.
        if (o.wall < start) continue;
        any = true;
        if (!visit(o)) return;
      }
      // No next occurrence means that the walk ended by itself, not at the chunk's border.
      if (!chunk->next) {
        ended = true;
        break;
      }
      // The chunks in between hold nothing.
      index = chunk_index(chunk->next->wall);
    }
    // The walk ran out on its own without one occurrence: nothing from `start`
    // on, nor from any later wall.
    if (!any && ended) {
      std::lock_guard lock(mutex_);
      // A full cache is emptied completely; entries can be worked out again, so this costs time
      // but no correctness.
      if (exhausted_.size() >= kMaxRules) exhausted_.clear();
      auto [it, fresh] = exhausted_.emplace(std::move(key), start);
      // Keeps the earliest wall known to have nothing after it, since that spares the most walks.
      if (!fresh && start < it->second) it->second = start;
    }
    return;
  }
  std::shared_ptr<const std::vector<Occurrence>> all;
  {
    std::lock_guard lock(mutex_);
    // Copies the shared pointer under the lock, so the list stays alive even if another thread
    // clears the cache during the visits.
    if (auto it = counted_.find(key); it != counted_.end()) all = it->second;
  }
  if (!all) {
    // Walked outside the lock: two threads may both walk a new rule once.
    auto walked = std::make_shared<std::vector<Occurrence>>();
    // Walks without `from` and without stopping, because the list is kept for later calls with
    // other windows.
    for_each_occurrence(rule, first_wall, all_day, zone, [&](const Occurrence& o) {
      walked->push_back(o);
      return true;
    });
    all = walked;
    std::lock_guard lock(mutex_);
    if (counted_.size() >= kMaxRules) counted_.clear();
    counted_.emplace(std::move(key), all);
  }
  for (const Occurrence& o : *all) {
    if (from && o.wall < *from) continue;
    if (!visit(o)) return;
  }
}

// Rounds down where C++ division rounds toward zero. For t = -1 the quotient is 0 and the
// remainder negative, so the index is -1; exactly minus one chunk length also gives -1.
std::int64_t SeriesExpander::chunk_index(LocalSeconds wall) {
  const std::int64_t t = wall.time_since_epoch().count();
  return t / kChunkSeconds - (t % kChunkSeconds < 0 ? 1 : 0);
}

// Returns the chunk from the cache or walks it, and null if it holds too many occurrences. The
// result is shared between threads and must not change, hence the pointer to const.
std::shared_ptr<const SeriesExpander::Chunk> SeriesExpander::chunk_at(
    const std::string& key, const std::string& rule, LocalSeconds first_wall, bool all_day,
    const date::time_zone* zone, std::int64_t index) {
  constexpr std::size_t kMaxChunks = 4096;
  std::string chunk_key = key + '#' + std::to_string(index);
  {
    std::lock_guard lock(mutex_);
    if (auto it = chunks_.find(chunk_key); it != chunks_.end()) return it->second;
  }
  // Walked outside the lock: two threads may both walk a new chunk once.
  auto chunk = std::make_shared<Chunk>();
  const LocalSeconds begin{std::chrono::seconds(index * kChunkSeconds)};
  const LocalSeconds end = begin + std::chrono::seconds(kChunkSeconds);
  for_each_occurrence(
      rule, first_wall, all_day, zone,
      [&](const Occurrence& o) {
        // Still needed with `begin` passed along, since the walk may deliver earlier occurrences.
        if (o.wall < begin) return true;
        if (o.wall >= end) {
          // Remembering the first occurrence past the border lets the caller hop over empty chunks
          // and tells a gap from the end of the series.
          chunk->next = o;
          return false;
        }
        chunk->occurrences.push_back(o);
        // Lets one occurrence over the limit in, which is how the test below recognises a chunk
        // that is too dense.
        return chunk->occurrences.size() <= kMaxChunkOccurrences;
      },
      begin);
  // Such a chunk is not cached, so it is walked anew each time it is asked for.
  if (chunk->occurrences.size() > kMaxChunkOccurrences) return nullptr;
  std::lock_guard lock(mutex_);
  if (chunks_.size() >= kMaxChunks) chunks_.clear();
  // If another thread stored the chunk in the meantime, emplace leaves that one in place and it is
  // returned instead.
  return chunks_.emplace(std::move(chunk_key), std::move(chunk)).first->second;
}

std::size_t SeriesExpander::spared_walks() const {
  std::lock_guard lock(mutex_);
  return spared_;
}

// Finds the end of a series by walking all of it. No value can mean an unreadable rule, no limit,
// no occurrence at all or too many to walk, so callers can't take it as proof of an endless
// series.
std::optional<Occurrence> last_occurrence(const std::string& rule, LocalSeconds first_wall,
                                          bool all_day, const date::time_zone* zone) {
  if (const auto only_rule = split_recurrence(rule).rule) {
    auto parsed = parse(*only_rule);
    if (!parsed) return std::nullopt;
    // Added dates don't matter here: a rule without COUNT or UNTIL goes on past them.
    if (parsed->rec.count == 0 && !parsed->until_instant && !parsed->until_date) {
      return std::nullopt;
    }
  }
  std::optional<Occurrence> last;
  int seen = 0;
  for_each_occurrence(rule, first_wall, all_day, zone, [&](const Occurrence& o) {
    // Visits come in order of wall time, so the one kept at the end is the latest.
    last = o;
    return ++seen < kMaxSteps;
  });
  if (seen >= kMaxSteps) return std::nullopt;  // too long to bound: treat as endless
  return last;
}

}  // namespace ferrowin::cloud::events
