#pragma once
#include "exchange/service.hpp"
#include "exchange/subscriptions.hpp"
#include "http/router.hpp"

namespace ferrowin::cloud::exchange {

// POST /api/calendars/{id}/import, DELETE /api/imports/{id},
// GET /api/calendars/{id}/export.ics, GET /api/export.ics (all visible calendars).
void add_routes(http::Router& router, ExchangeService& exchange);

// POST /api/subscriptions, GET /api/subscriptions,
// POST /api/subscriptions/{calendarId}/refresh, DELETE /api/subscriptions/{calendarId}.
void add_subscription_routes(http::Router& router, SubscriptionService& subscriptions);

// The body limit of a request path: imports take whole calendar files.
bool is_import_path(std::string_view path);

}  // namespace ferrowin::cloud::exchange
