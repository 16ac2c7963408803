#pragma once
#include "core/knobs.hpp"
#include "events/event_service.hpp"
#include "http/router.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::places {

// Place search, details, reverse look-up and travel blocks. Everything answers
// 503 "maps_unavailable" while the `maps` knob is off.
void add_routes(http::Router& router, store::Database& db, const Knobs& knobs,
                events::EventService& events);

}  // namespace ferrowin::cloud::places
