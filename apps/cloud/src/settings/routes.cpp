/*
 * Serves the calling user's settings: GET replies with what load returns, PUT turns save's Status
 * into the reply. Both handlers hold db by reference, so it must outlive the router.
 */
#include "settings/routes.hpp"

#include "http/replies.hpp"
#include "settings/settings.hpp"

namespace ferrowin::cloud::settings {

void add_routes(http::Router& router, store::Database& db) {
  router.add({"GET", "/api/settings",
              [&db](http::Call& c) { return http::Response::json(200, load(db, c.user)); }});
  router.add({"PUT", "/api/settings",
              [&db](http::Call& c) { return http::from_status(save(db, c.user, c.body)); },
              http::Body::kJson, http::Notice::kOnSuccess});
}

}  // namespace ferrowin::cloud::settings
