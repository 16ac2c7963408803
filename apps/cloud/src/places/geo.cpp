/*
 * Converts travel modes to and from words, checks coordinates, and estimates distances and trip
 * times without a routing service. route_minutes() takes straight-line kilometres, as
 * distance_km() returns them, and applies a detour factor, a speed and sometimes a fixed extra per
 * mode. The functions keep no state.
 */
#include "places/geo.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>

namespace ferrowin::cloud::places {

std::optional<Mode> parse_mode(std::string_view text) {
  if (text == "train") return Mode::kTrain;
  if (text == "bus") return Mode::kBus;
  if (text == "drive") return Mode::kDrive;
  if (text == "walk") return Mode::kWalk;
  return std::nullopt;
}

std::string_view mode_word(Mode mode) {
  switch (mode) {
    case Mode::kTrain:
      return "Train";
    case Mode::kBus:
      return "Bus";
    case Mode::kDrive:
      return "Drive";
    case Mode::kWalk:
      return "Walk";
  }
  // Reached only by a value outside the four enumerators.
  return "Train";
}

bool is_transit(Mode mode) { return mode == Mode::kTrain || mode == Mode::kBus; }

bool valid_lat(double lat) { return std::isfinite(lat) && lat >= -90 && lat <= 90; }
bool valid_lng(double lng) { return std::isfinite(lng) && lng >= -180 && lng <= 180; }

double distance_km(LatLng a, LatLng b) {
  constexpr double kEarthKm = 6371.0088;
  constexpr double kRad = std::numbers::pi / 180.0;
  const double dlat = (b.lat - a.lat) * kRad;
  const double dlng = (b.lng - a.lng) * kRad;
  const double h =
      std::sin(dlat / 2) * std::sin(dlat / 2) +
      std::cos(a.lat * kRad) * std::cos(b.lat * kRad) * std::sin(dlng / 2) * std::sin(dlng / 2);
  // Rounding can push the root just above 1 for opposite points on the globe, where asin would
  // return NaN.
  return 2 * kEarthKm * std::asin(std::min(1.0, std::sqrt(h)));
}

// Limits and speed steps test the straight-line distance, before the detour factor, and include
// the boundary: 25 km can still be walked. Driving 10 km gives 1.35 * 10 / 30 * 60 + 5 = 32
// minutes, returned as 35.
std::optional<int> route_minutes(Mode mode, double km) {
  double minutes = 0;
  switch (mode) {
    case Mode::kWalk:
      if (km > 25) return std::nullopt;
      minutes = 1.25 * km / 4.8 * 60;
      break;
    case Mode::kBus:
      if (km > 200) return std::nullopt;
      minutes = 1.3 * km / 18 * 60 + 8;
      break;
    case Mode::kTrain:
      if (km > 1200) return std::nullopt;
      minutes = 1.2 * km / (km <= 50 ? 40.0 : 120.0) * 60 + 12;
      break;
    case Mode::kDrive:
      if (km > 1500) return std::nullopt;
      minutes = 1.35 * km / (km <= 20 ? 30.0 : 60.0) * 60 + 5;
      break;
  }
  // A hair of tolerance so 10.0000001 minutes of floating-point noise stays 10.
  const int rounded = static_cast<int>(std::ceil(minutes / 5 - 1e-9)) * 5;
  return std::max(5, rounded);
}

bool in_japan(LatLng p) { return p.lat >= 24 && p.lat <= 46 && p.lng >= 122 && p.lng <= 154; }

bool names_japan(std::string_view text) {
  if (text.find("日本") != std::string_view::npos) return true;
  if (text.find("〒") != std::string_view::npos) return true;
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("japan") != std::string::npos;
}

}  // namespace ferrowin::cloud::places
