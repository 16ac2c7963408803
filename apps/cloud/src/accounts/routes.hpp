#pragma once
#include "auth/signin.hpp"
#include "core/knobs.hpp"
#include "http/router.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::accounts {

// The profile, contacts, accounts, calendars and task connections of the signed-in user.
void add_routes(http::Router& router, store::Database& db, const Knobs& knobs,
                auth::SignIn& signin);

}  // namespace ferrowin::cloud::accounts
