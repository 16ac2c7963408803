#pragma once
#include <string>

#include "core/clock.hpp"
#include "http/router.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::app_passwords {

// POST, GET /api/app-passwords and DELETE /api/app-passwords/{id}. The listing
// also carries the TLS certificate's fingerprint (null without TLS), for the
// user to compare on the device being set up.
void add_routes(http::Router& router, store::Database& db, const ServiceClock& clock,
                std::string tls_fingerprint);

}  // namespace ferrowin::cloud::app_passwords
