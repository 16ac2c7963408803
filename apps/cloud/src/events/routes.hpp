#pragma once
#include "events/event_service.hpp"
#include "http/router.hpp"

namespace ferrowin::cloud::events {

// The event window, writes, answers and auto-decline.
void add_routes(http::Router& router, EventService& events);

}  // namespace ferrowin::cloud::events
