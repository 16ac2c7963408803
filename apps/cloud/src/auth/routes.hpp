#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "auth/sessions.hpp"
#include "auth/signin.hpp"
#include "core/clock.hpp"
#include "core/knobs.hpp"
#include "http/message.hpp"
#include "http/router.hpp"
#include "store/sqlite.hpp"

namespace ferrowin::cloud::auth {

// The token of an "Authorization: Bearer ..." header, or nothing.
std::optional<std::string> bearer_token(const http::Request& request);

// What the sign-in routes need from the service around them.
struct AuthRouteDeps {
  store::Database& db;
  ServiceClock& clock;
  SignIn& signin;
  ChangeSink& sink;
  std::function<std::optional<Session>(std::string_view token)> find_session;
  // The browser session behind the request's cookie, honoured only from this
  // service's own origin.
  std::function<std::optional<Session>(const http::Request&)> cookie_session;
  // Whether the request carries an Origin of another site.
  std::function<bool(const http::Request&)> foreign_origin;
};

// /auth/...: the consent page and its form, the desktop exchange and sign-out.
void add_public_routes(http::Router& router, AuthRouteDeps deps);
// POST /api/desktop/link-token for the signed-in user.
void add_routes(http::Router& router, SignIn& signin);

}  // namespace ferrowin::cloud::auth
