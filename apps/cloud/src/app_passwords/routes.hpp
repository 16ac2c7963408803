#pragma once
#include "core/clock.hpp"
#include "http/router.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::app_passwords {

// POST, GET /api/app-passwords and DELETE /api/app-passwords/{id}.
void add_routes(http::Router& router, store::Database& db, const ServiceClock& clock);

}  // namespace ferrowin::cloud::app_passwords
