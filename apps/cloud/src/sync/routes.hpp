#pragma once
#include <functional>
#include <string>

#include "core/clock.hpp"
#include "http/router.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::sync {

// Pulls the provider's changes for a user; true when any took effect.
using Pull = std::function<bool(const std::string& user_id)>;

// POST /api/sync, and the socket address answered without an upgrade.
void add_routes(http::Router& router, store::Database& db, ServiceClock& clock, Pull pull);

}  // namespace ferrowin::cloud::sync
