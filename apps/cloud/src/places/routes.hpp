#pragma once
#include "core/clock.hpp"
#include "core/knobs.hpp"
#include "http/router.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::places {

// Place search, details, reverse look-up and travel blocks. Everything answers
// 503 "maps_unavailable" while the `maps` knob is off.
void add_routes(http::Router& router, store::Database& db, const ServiceClock& clock,
                const Knobs& knobs);

}  // namespace ferrowin::cloud::places
