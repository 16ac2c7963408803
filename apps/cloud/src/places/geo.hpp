#pragma once
// Straight-line route estimates: what the local service offers in place of a
// routing provider. Pure functions, so the bench and the tests see the same
// figures as POST /api/travel.
#include <optional>
#include <string_view>

namespace ferrowin::cloud::places {

struct LatLng {
  double lat = 0;
  double lng = 0;
};

enum class Mode { kTrain, kBus, kDrive, kWalk };

std::optional<Mode> parse_mode(std::string_view text);
// "Train", "Bus", "Drive", "Walk": the words travel-block titles start with.
std::string_view mode_word(Mode mode);
bool is_transit(Mode mode);

bool valid_lat(double lat);
bool valid_lng(double lng);

// Great-circle distance in kilometres.
double distance_km(LatLng a, LatLng b);

// Minutes of the trip, rounded up to a multiple of 5 (at least 5); nothing
// when the mode cannot cover that distance. The speeds by mode and distance band
// and their sources are listed in this folder's README. `high_speed_rail`: both
// ends lie where trains run at high speed (see has_high_speed_rail).
std::optional<int> route_minutes(Mode mode, double km, bool high_speed_rail = false);

// Both points inside a country with a high-speed rail network (Japan, Korea,
// Taiwan, eastern China, France, Spain, Italy, Germany, the Low Countries),
// each country taken as a box around it.
bool has_high_speed_rail(LatLng a, LatLng b);

// Inside the box that stands for Japan (lat 24–46, lng 122–154, inclusive).
bool in_japan(LatLng p);
// An address naming Japan: "japan" in any case, "日本" or the postal mark "〒".
bool names_japan(std::string_view text);

}  // namespace ferrowin::cloud::places
