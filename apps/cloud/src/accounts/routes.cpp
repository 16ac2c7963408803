/*
 * Binds the signed-in user's HTTP addresses to the account functions. A handler takes the user id
 * from the call, never from client input, passes it on with the path parameter or body, and turns
 * the outcome into a reply. Successful changes are announced through the route's Notice or, for a
 * move, through the user ids placed in c.changed. The lambdas keep references, so the database,
 * knobs and sign-in object must outlive the router.
 */
#include "accounts/routes.hpp"

#include "accounts/accounts.hpp"
#include "core/text.hpp"
#include "http/replies.hpp"

namespace ferrowin::cloud::accounts {

using http::Body;
using http::Call;
using http::Notice;
using http::Response;

void add_routes(http::Router& router, store::Database& db, const Knobs& knobs,
                auth::SignIn& signin) {
  router.add({"GET", "/api/me",
              [&db, &knobs](Call& c) { return Response::json(200, profile(db, c.user, knobs)); }});
  router.add({"GET", "/api/contacts", [&db](Call& c) {
                auto q = text::parse_query(c.request.query);
                // A missing q reads as an empty string, so the search still runs and decides what
                // that returns.
                return Response::json(200, search_contacts(db, c.user, q["q"]));
              }});
  router.add({"PATCH", "/api/accounts/:id",
              [&db](Call& c) {
                return http::from_status(patch_account(db, c.user, c.param("id"), c.body));
              },
              Body::kJson, Notice::kOnSuccess});
  router.add(
      {"POST", "/api/accounts/:id/disconnect",
       [&db](Call& c) { return http::from_status(disconnect_account(db, c.user, c.param("id"))); },
       Body::kIgnored, Notice::kOnSuccess});
  router.add({"PATCH", "/api/calendars/:id",
              [&db](Call& c) {
                return http::from_status(patch_calendar(db, c.user, c.param("id"), c.body));
              },
              Body::kJson, Notice::kOnSuccess});
  router.add({"POST", "/api/connections/:id/disconnect",
              [&db](Call& c) {
                return http::from_status(disconnect_connection(db, c.user, c.param("id")));
              },
              Body::kIgnored, Notice::kOnSuccess});
  // Both users' clients refetch: the account leaves one and joins the other.
  router.add({"POST", "/api/accounts/move",
              [&signin](Call& c) {
                auto moved = signin.accept_move(c.user, c.body);
                if (!moved.ok()) return Response::error(moved.error().status, moved.error().error);
                // A Notice would reach just the caller; dispatch() notifies the users in this list
                // instead.
                c.changed = moved.value();
                return Response::json(200, nlohmann::json::object());
              },
              Body::kJson});
}

}  // namespace ferrowin::cloud::accounts
