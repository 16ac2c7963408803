/*
 * Binds the HTTP paths for events to EventService. Handlers take the user, path id, query values
 * and body from the call, hand them to the service and turn its result or error into a response;
 * the rules for events themselves stay in the service. Routes that change something give a notice
 * on success, while the listing gives none.
 */
#include "events/routes.hpp"

#include "core/text.hpp"
#include "events/time_forms.hpp"
#include "http/replies.hpp"

namespace ferrowin::cloud::events {

using http::Body;
using http::Call;
using http::from_result;
using http::from_status;
using http::Notice;

// The handlers hold `events` by reference, so the service must outlive the router.
void add_routes(http::Router& router, EventService& events) {
  router.add({"GET", "/api/events",
              [&events](Call& c) {
                auto q = text::parse_query(c.request.query);
                auto listed = events.list_text(c.user, q["start"], q["days"], q["tz"]);
                if (!listed.ok()) {
                  return http::Response::error(listed.error().status, listed.error().error);
                }
                http::Response r;
                r.shared_body = std::move(listed.value());
                return r;
              },
              Body::kIgnored, Notice::kNone, http::Runs::kByMethod,
              [&events](Call& c) {
                // A second handler for the same listing, which answers from kept_text alone. It
                // must pass the same four arguments as the first handler, or the two would answer
                // for different windows.
                auto q = text::parse_query(c.request.query);
                http::Response r;
                // Status 0 marks that no text was kept; it becomes 200 once there is a body to
                // send.
                r.status = 0;
                if (auto text = events.kept_text(c.user, q["start"], q["days"], q["tz"])) {
                  r.status = 200;
                  r.shared_body = std::move(text);
                }
                return r;
              }});
  router.add({"POST", "/api/events",
              [&events](Call& c) { return from_result(events.create(c.user, c.body), 201); },
              Body::kJson, Notice::kOnSuccess});
  // `scope` comes from the query, not the body, and is passed on unchecked, so judging its value
  // is left to the service. DELETE does the same.
  router.add({"PATCH", "/api/events/:id",
              [&events](Call& c) {
                auto q = text::parse_query(c.request.query);
                return from_result(events.update(c.user, c.param("id"), c.body, q["scope"]));
              },
              Body::kJson, Notice::kOnSuccess});
  router.add({"DELETE", "/api/events/:id",
              [&events](Call& c) {
                auto q = text::parse_query(c.request.query);
                return from_status(events.remove(c.user, c.param("id"), q["scope"]));
              },
              Body::kIgnored, Notice::kOnSuccess});
  router.add({"POST", "/api/events/:id/restore",
              [&events](Call& c) {
                auto restored = events.restore(c.user, c.param("id"));
                if (!restored.ok()) {
                  return http::Response::error(restored.error().status, restored.error().error);
                }
                // restore hands back JSON as text, so it is parsed again to build the reply. This
                // parse throws on malformed text, so a successful restore must hold valid JSON.
                return http::Response::json(200, nlohmann::json::parse(restored.value()));
              },
              Body::kIgnored, Notice::kOnSuccess});
  router.add(
      {"POST", "/api/events/:id/rsvp",
       [&events](Call& c) { return from_result(events.rsvp(c.user, c.param("id"), c.body)); },
       Body::kJson, Notice::kOnSuccess});
  // Like rsvp, this takes its details from the JSON body and reads no `scope` from the query.
  router.add({"POST", "/api/events/:id/auto-decline",
              [&events](Call& c) {
                return from_result(events.auto_decline(c.user, c.param("id"), c.body));
              },
              Body::kJson, Notice::kOnSuccess});
}

}  // namespace ferrowin::cloud::events
