#pragma once
// GET and POST /api/review: the stored narrative of a week, whether its week has
// changed since, and writing a new one (with the availability, consent and
// daily-quota checks of the hosted narrative service).
#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/clock.hpp"
#include "core/knobs.hpp"
#include "core/result.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::journal {

// The user's events and completions of the 7 days from a Monday in a zone, as
// GET /api/events answers them ({events, completions}).
using WeekEvents = std::function<Result<nlohmann::json>(
    std::string_view user_id, std::string_view monday, std::string_view zone)>;

struct ReviewDeps {
  store::Database& db;
  const ServiceClock& clock;
  const Knobs& knobs;
  WeekEvents week_events;
};

Result<nlohmann::json> get_review(ReviewDeps& deps, std::string_view user_id, std::string_view week,
                                  std::string_view tz, std::string_view lang);
Result<nlohmann::json> generate_review(ReviewDeps& deps, std::string_view user_id,
                                       const nlohmann::json& body);

}  // namespace ferrowin::cloud::journal
