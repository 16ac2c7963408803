#pragma once

// The location manager on Linux: a GeoClue 2 client, started and stopped on the main
// thread. GeoClue has no time-out of its own when its service never reports, so every
// start carries a deadline that cancels it.

#include <chrono>
#include <memory>

#include "geolocation/position.hpp"

namespace ferrowin {

std::unique_ptr<LocationManager> make_geoclue_manager(
    std::chrono::milliseconds start_deadline = std::chrono::milliseconds(30000));

// Answers a fixed position at once; for driving the host in tests without GeoClue.
std::unique_ptr<LocationManager> make_fixed_manager(Position position);

}  // namespace ferrowin
