#pragma once
// GET /api/places/autocomplete, /details and /reverse over the gazetteer.
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/result.hpp"
#include "core/text.hpp"
#include "places/gazetteer.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::places {

// Longest search text accepted, in code points.
inline constexpr std::size_t kMaxQueryLength = 200;
inline constexpr std::size_t kSuggestionLimit = 5;

// "lat,lng" with both numbers in range; nothing for any other text.
std::optional<LatLng> parse_lat_lng(std::string_view text);
// A whole decimal number (no trailing text, finite); nothing otherwise.
std::optional<double> parse_number(std::string_view text);

Result<nlohmann::json> autocomplete(store::Database& db, const Gazetteer& gazetteer,
                                    std::string_view user_id, const text::Params& query);
Result<nlohmann::json> details(const Gazetteer& gazetteer, const text::Params& query);
Result<nlohmann::json> reverse(const Gazetteer& gazetteer, const text::Params& query);

// The user's saved Home from the settings record, when it has coordinates.
std::optional<LatLng> saved_home(store::Database& db, std::string_view user_id);

}  // namespace ferrowin::cloud::places
