#pragma once
// Repeat rules: one RFC 5545 RRULE per series, expanded in the series' own zone.
// libical walks the rule over floating wall times; each wall is then placed in the
// zone, so a 09:00 meeting stays at 09:00 across daylight-saving changes.
//
// A series' stored rule may also add dates of its own (RDATE, from calendar
// files): a line "RDATE:" with occurrence keys separated by commas, after the
// rule's line or alone when the series has no rule. Every function here taking a
// `rule` takes that whole text, so added dates appear wherever occurrences do.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "events/time_forms.hpp"

namespace ferrowin::cloud::events {

// Checks a `recurrence` line ("RRULE:FREQ=...") and returns the rule without the
// prefix, or a sentence saying what is wrong.
struct RuleCheck {
  std::optional<std::string> rule;
  std::string error;
};
RuleCheck check_rule_line(std::string_view line);

// A stored rule taken apart: the RRULE value (without "RRULE:") and the added
// occurrence keys ("2026-03-07T08:00:00Z", or "2026-03-07" for all-day series).
struct RecurrenceSet {
  std::optional<std::string> rule;
  std::vector<std::string> added;
};
RecurrenceSet split_recurrence(const std::string& stored);
// Null when there is neither a rule nor an added date.
std::optional<std::string> join_recurrence(const std::optional<std::string>& rule,
                                           const std::vector<std::string>& added);

// One occurrence as the rule produces it: its wall (all-day: local midnight of
// its date) and, for timed series, the instant of that wall in the zone.
struct Occurrence {
  LocalSeconds wall;
  Seconds instant;  // all-day: the wall read as UTC
};

// Calls `visit` for each occurrence in order until it returns false or the rule
// ends. `zone` is null for all-day series. With `from`, occurrences before that
// wall may be skipped without being visited (rules with COUNT are always walked
// from their first occurrence, since the count runs from there).
void for_each_occurrence(const std::string& rule, LocalSeconds first_wall, bool all_day,
                         const date::time_zone* zone,
                         const std::function<bool(const Occurrence&)>& visit,
                         std::optional<LocalSeconds> from = std::nullopt);

// Most occurrences one series may have in any listing window (62 days).
inline constexpr int kMaxOccurrencesPerWindow = 500;

// Refuses, with a sentence for the event form, a rule that a listing could not
// afford: more than kMaxOccurrencesPerWindow occurrences within 62 days, or a rule
// that stops producing occurrences although it has no end (libical then searches
// for years on every listing). Empty when the rule is fine.
std::string check_rule_load(const std::string& rule, LocalSeconds first_wall, bool all_day,
                            const date::time_zone* zone);

// Whether the rule ends after a number of occurrences.
bool has_count(const std::string& rule);

// for_each_occurrence with a memory, shared by all threads of the service:
// - rules that end after a count are walked from their first occurrence on every
//   call, so their occurrences are kept;
// - a rule found to have no occurrence at all from some wall on (a rule stored
//   before such rules were refused) is not walked from that wall again: libical
//   may search for years before giving up on it.
class SeriesExpander {
 public:
  void each(const std::string& rule, LocalSeconds first_wall, bool all_day,
            const date::time_zone* zone, const std::function<bool(const Occurrence&)>& visit,
            std::optional<LocalSeconds> from = std::nullopt);
  // How many walks were spared by the memory of exhausted rules (for tests).
  std::size_t spared_walks() const;

 private:
  // Occurrences of an endless or UNTIL rule are walked and kept a chunk of walls
  // at a time: windows over the same weeks share one walk, and a jump far past
  // the first occurrence is paid once per chunk.
  static constexpr std::int64_t kChunkSeconds = 28 * 86400;
  static constexpr int kMaxChunkHops = 1000;
  static constexpr std::size_t kMaxChunkOccurrences = 2 * kMaxOccurrencesPerWindow;
  struct Chunk {
    std::vector<Occurrence> occurrences;  // walls within the chunk, in order
    std::optional<Occurrence> next;       // the first one after it; none when the rule ends
  };
  static std::int64_t chunk_index(LocalSeconds wall);
  // Null when the chunk holds too many occurrences to keep.
  std::shared_ptr<const Chunk> chunk_at(const std::string& key, const std::string& rule,
                                        LocalSeconds first_wall, bool all_day,
                                        const date::time_zone* zone, std::int64_t index);

  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const std::vector<Occurrence>>> counted_;
  std::map<std::string, std::shared_ptr<const Chunk>> chunks_;
  // Rule key → the earliest wall from which the rule is known to produce nothing.
  std::map<std::string, LocalSeconds> exhausted_;
  std::size_t spared_ = 0;
};

// The start of the last occurrence, or nullopt when the rule never ends.
std::optional<Occurrence> last_occurrence(const std::string& rule, LocalSeconds first_wall,
                                          bool all_day, const date::time_zone* zone);

}  // namespace ferrowin::cloud::events
