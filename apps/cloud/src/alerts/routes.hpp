/*
 * Declares the call that puts the alerts address on a router, which then refers to db and events.
 */
#pragma once
#include "events/event_service.hpp"
#include "http/router.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::alerts {

void add_routes(http::Router& router, store::Database& db, events::EventService& events);

}  // namespace ferrowin::cloud::alerts
