#pragma once
#include "http/router.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::settings {

// GET and PUT /api/settings.
void add_routes(http::Router& router, store::Database& db);

}  // namespace ferrowin::cloud::settings
