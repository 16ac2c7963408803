#pragma once
// POST /api/travel: a straight-line route estimate from an earlier event or a
// place to an event, written as a travel block in front of it.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/clock.hpp"
#include "core/knobs.hpp"
#include "core/result.hpp"
#include "places/gazetteer.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::places {

struct TravelContext {
  store::Database& db;
  const Gazetteer& gazetteer;
  const Knobs& knobs;
  const ServiceClock& clock;
};

// Checks the request and the route, then writes the block and removes any
// earlier block for the same destination, both in one transaction. Replies
// {id, minutes, km} for 201. Refusals write nothing.
Result<nlohmann::json> add_travel(const TravelContext& ctx, std::string_view user_id,
                                  const nlohmann::json& body);

// The short name of an address: its first part, or for a country-first
// Japanese address its last part (with the part before it when the last one
// is a house number), without a leading postal code.
std::string short_place_label(std::string_view address);

}  // namespace ferrowin::cloud::places
