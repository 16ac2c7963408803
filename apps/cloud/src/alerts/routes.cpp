/*
 * Connects GET /api/alerts to due_alerts, passing on the signed-in user and the from, to and tz
 * query values. The handler keeps references to db and events, so both must outlive the router.
 */
#include "alerts/routes.hpp"

#include "alerts/alerts.hpp"
#include "core/text.hpp"
#include "http/replies.hpp"

namespace ferrowin::cloud::alerts {

void add_routes(http::Router& router, store::Database& db, events::EventService& events) {
  router.add({"GET", "/api/alerts", [&db, &events](http::Call& c) {
                auto q = text::parse_query(c.request.query);
                return http::from_result(
                    due_alerts(db, events, c.user, q["from"], q["to"], q["tz"]));
              }});
}

}  // namespace ferrowin::cloud::alerts
