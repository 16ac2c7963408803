#pragma once
// Finding events by what they say: title, location, description and guests,
// over every calendar of the user, past and future.
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/result.hpp"
#include "events/recurrence.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::search {

class EventSearch {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  static constexpr int kDefaultLimit = 20;
  static constexpr int kMaxLimit = 50;
  // Matches ranked beyond this many are not looked at.
  static constexpr int kMaxCandidates = 2000;

  EventSearch(store::Database& db, Clock now) : db_(db), now_(std::move(now)) {}

  // GET /api/search?q&tz&limit&cursor&includeHidden: {events, nextCursor}.
  // Every word of the query must appear in one of the searched fields. Matches
  // rank by where the query stands (the whole title first, then the start of
  // the title, a word in it, anywhere in it, the location, the guests, the
  // description), then by how near their time is to now; a repeating event
  // stands once, as its next occurrence (its last, once it has ended).
  Result<nlohmann::json> find(std::string_view user_id, std::string_view q, std::string_view tz,
                              std::string_view limit, std::string_view cursor, bool include_hidden);

 private:
  store::Database& db_;
  Clock now_;
  events::SeriesExpander expander_;
};

}  // namespace ferrowin::cloud::search
