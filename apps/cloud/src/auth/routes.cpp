/*
 * Binds the sign-in URLs to the SignIn object and the session store. The two Google routes hand
 * parsed parameters to SignIn, copy the ids of changed users into the call and return the prepared
 * response. Exchange turns a result into a response, while logout finds a session by bearer token
 * or cookie, revokes it and reports it to the sink.
 */
#include "auth/routes.hpp"

#include <memory>

#include "core/text.hpp"
#include "http/replies.hpp"

namespace ferrowin::cloud::auth {

using http::Call;
using http::Response;

// The scheme matches in any letter case, and its seven characters, space included, are cut off. A
// bare "Bearer " has no eighth character and yields nothing.
std::optional<std::string> bearer_token(const http::Request& request) {
  std::string h = request.header("authorization");
  if (h.size() > 7 && text::ascii_lower(h.substr(0, 7)) == "bearer ")
    return text::trim(h.substr(7));
  return std::nullopt;
}

void add_public_routes(http::Router& router, AuthRouteDeps deps) {
  // The handlers outlive this call, so they share one copy of the deps. Its reference members
  // still point at the caller's objects, which must live as long as the handlers.
  auto d = std::make_shared<AuthRouteDeps>(std::move(deps));
  auto start = [d](Call& c) {
    std::optional<std::string> cookie_user;
    if (auto s = d->cookie_session(c.request)) cookie_user = s->user_id;
    auto outcome = d->signin.start(text::parse_query(c.request.query), cookie_user);
    c.changed = std::move(outcome.changed_users);
    return outcome.response;
  };
  router.add({"GET", "/auth/google/start", start});
  router.add({"HEAD", "/auth/google/start", start});
  router.add({"POST", "/auth/google/callback", [d](Call& c) {
                auto outcome = d->signin.callback(text::parse_query(c.request.body));
                c.changed = std::move(outcome.changed_users);
                return outcome.response;
              }});
  router.add({"POST", "/auth/desktop/exchange",
              [d](Call& c) { return http::from_result(d->signin.exchange(c.body)); },
              http::Body::kJson});
  router.add({"POST", "/auth/logout", [d](Call& c) {
                std::optional<Session> session;
                // A bearer token takes precedence: when one is sent, even an unknown one, the
                // cookie is not consulted.
                if (auto token = bearer_token(c.request)) {
                  session = d->find_session(*token);
                } else if (text::cookie_value(c.request.header("cookie"), kSessionCookie)) {
                  // The same Origin rule as every cookie route: another site's page
                  // must not end the user's session.
                  if (d->foreign_origin(c.request)) return Response::error(403, "forbidden_origin");
                  session = d->cookie_session(c.request);
                }
                if (session) {
                  revoke_session(d->db, session->token_hash, d->clock.now_ms());
                  d->sink.session_revoked(session->token_hash);
                }
                // Without a live session the answer is the same, and the cookie is still cleared.
                Response r = Response::json(200, nlohmann::json::object());
                r.set_header("Set-Cookie", clear_session_cookie());
                return r;
              }});
}

void add_routes(http::Router& router, SignIn& signin) {
  router.add({"POST", "/api/desktop/link-token",
              [&signin](Call& c) { return Response::json(200, signin.link_token(c.user)); }});
}

}  // namespace ferrowin::cloud::auth
