#include "places/geo.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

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

namespace {

// One stretch of a road trip: up to `until_km` of the straight-line distance at
// `kmh` along the network.
struct Band {
  double until_km;
  double kmh;
};

// How a mode covers a distance; the README gives the source of each figure.
struct Model {
  double detour;            // network distance over straight-line distance
  double access_minutes;    // parking, walking to the stop, waiting
  std::vector<Band> bands;  // stretches in order; the last one runs to max_km
  double max_km;
};

const Model kWalk{1.2, 0, {{25, 5.0}}, 25};
const Model kBus{1.3, 8, {{20, 15.0}, {600, 65.0}}, 600};
const Model kDrive{1.3, 5, {{10, 25.0}, {50, 50.0}, {1500, 100.0}}, 1500};
// Stopping trains for the first stretch, rapid services to 50 km, intercity
// beyond; a trip long enough for a high-speed line runs on it station to station.
const Model kTrain{1.2, 10, {{10, 30.0}, {50, 60.0}, {1200, 120.0}}, 1200};
const Model kHighSpeed{1.28, 10, {{1200, 210.0}}, 1200};
constexpr double kHighSpeedFromKm = 80;

double minutes_on(const Model& m, double km) {
  double minutes = m.access_minutes;
  double done = 0;
  for (const Band& b : m.bands) {
    const double part = std::min(km, b.until_km) - done;
    if (part <= 0) break;
    minutes += m.detour * part / b.kmh * 60;
    done += part;
  }
  return minutes;
}

bool in_box(LatLng p, double lat0, double lat1, double lng0, double lng1) {
  return p.lat >= lat0 && p.lat <= lat1 && p.lng >= lng0 && p.lng <= lng1;
}

bool high_speed_country(LatLng p) {
  return in_japan(p) || in_box(p, 33.0, 38.7, 124.5, 130.0) ||  // South Korea
         in_box(p, 21.8, 25.4, 119.9, 122.1) ||                 // Taiwan
         in_box(p, 18.0, 48.0, 97.0, 124.0) ||                  // eastern China
         in_box(p, 42.3, 51.1, -4.8, 8.3) ||                    // France
         in_box(p, 36.0, 43.8, -9.4, 3.4) ||                    // Spain
         in_box(p, 36.6, 47.1, 6.6, 18.6) ||                    // Italy
         in_box(p, 47.2, 55.1, 5.8, 15.1) ||                    // Germany
         in_box(p, 49.5, 53.6, 2.5, 7.2);                       // Belgium, Netherlands
}

}  // namespace

bool has_high_speed_rail(LatLng a, LatLng b) {
  return high_speed_country(a) && high_speed_country(b);
}

std::optional<int> route_minutes(Mode mode, double km, bool high_speed_rail) {
  const Model* model = &kWalk;
  switch (mode) {
    case Mode::kWalk:
      model = &kWalk;
      break;
    case Mode::kBus:
      model = &kBus;
      break;
    case Mode::kDrive:
      model = &kDrive;
      break;
    case Mode::kTrain:
      model = high_speed_rail && km >= kHighSpeedFromKm ? &kHighSpeed : &kTrain;
      break;
  }
  if (km > model->max_km) return std::nullopt;
  const double minutes = minutes_on(*model, km);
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
