#pragma once
#include "http/router.hpp"
#include "journal/review.hpp"

namespace ferrowin::cloud::journal {

// GET/PUT /api/annotations, GET/POST /api/review. `deps` must outlive the router.
void add_routes(http::Router& router, ReviewDeps& deps);

// The demo user's recent days: moods and notes over two weeks and a week note,
// relative to the service clock.
void seed_demo(store::Database& db, std::string_view user_id, const ServiceClock& clock);

}  // namespace ferrowin::cloud::journal
