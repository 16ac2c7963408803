#pragma once
// GET and POST /api/review: the stored narrative of a week, whether its week has
// changed since, and writing a new one (with the availability, consent and
// daily-quota checks of the hosted narrative service).
#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "core/clock.hpp"
#include "core/knobs.hpp"
#include "core/result.hpp"
#include "journal/narrative.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::journal {

// The user's events of the 7 days from a Monday in a zone, in listing order.
using WeekEvents = std::function<Result<std::vector<WeekEvent>>(
    std::string_view user_id, std::string_view monday, std::string_view zone)>;
// The user's completions in [from_ms, to_ms), as GET /api/events answers them.
using WeekCompletions = std::function<nlohmann::json(const std::string& user_id,
                                                     std::int64_t from_ms, std::int64_t to_ms)>;

struct ReviewDeps {
  store::Database& db;
  const ServiceClock& clock;
  const Knobs& knobs;
  WeekEvents week_events;
  WeekCompletions completions;
};

Result<nlohmann::json> get_review(ReviewDeps& deps, std::string_view user_id, std::string_view week,
                                  std::string_view tz, std::string_view lang);
Result<nlohmann::json> generate_review(ReviewDeps& deps, std::string_view user_id,
                                       const nlohmann::json& body);

}  // namespace ferrowin::cloud::journal
