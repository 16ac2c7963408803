// Every /api route refuses a missing, wrong or revoked token with the same 401.
#include "service_fixture.hpp"

namespace ferrowin::cloud {
namespace {

using testutil::ServiceTest;

struct Route {
  const char* method;
  const char* path;
};

// The last two entries are here for the check itself: an unknown path, and one that only begins
// with the letters of /api, must also answer 401 without a session, so a missing route does not
// show before the token is checked.
const Route kRoutes[] = {
    {"GET", "/api/me"},
    {"POST", "/api/desktop/link-token"},
    {"POST", "/api/accounts/move"},
    {"POST", "/api/sync"},
    {"GET", "/api/events?start=2026-03-02&days=7&tz=UTC"},
    {"POST", "/api/events"},
    {"PATCH", "/api/events/ev_1"},
    {"DELETE", "/api/events/ev_1"},
    {"POST", "/api/events/ev_1/rsvp"},
    {"POST", "/api/events/ev_1/auto-decline"},
    {"GET", "/api/contacts?q=pr"},
    {"GET", "/api/settings"},
    {"PUT", "/api/settings"},
    {"PATCH", "/api/accounts/acc_1"},
    {"POST", "/api/accounts/acc_1/disconnect"},
    {"PATCH", "/api/calendars/cal_1"},
    {"POST", "/api/connections/con_1/disconnect"},
    {"GET", "/api/ws"},
    {"GET", "/api/unknown"},
    {"GET", "/apixyz"},
};

class RouteAuthTest : public ServiceTest {};

TEST_F(RouteAuthTest, EveryApiRouteRefusesWithoutAValidSession) {
  std::string good = session_for("alex@example.com");
  // A second session of the same user is the one logged out, so `good` stays live for the cases
  // below that need it.
  std::string revoked = session_for("alex@example.com");
  ASSERT_EQ(call("POST", "/auth/logout", "", revoked).status, 200);
  std::string wrong = good;
  // Changes only the last character, so the token keeps its length and form. Choosing between two
  // letters makes sure that it differs even when it already ended in A.
  wrong.back() = wrong.back() == 'A' ? 'B' : 'A';

  for (const auto& route : kRoutes) {
    struct Case {
      const char* name;
      std::map<std::string, std::string> headers;
    } cases[] = {
        {"no token", {}},
        {"wrong token", {{"authorization", "Bearer " + wrong}}},
        {"revoked token", {{"authorization", "Bearer " + revoked}}},
        {"not bearer", {{"authorization", "Basic " + good}}},
        {"cookie from another origin",
         {{"cookie", "fw_session=" + good},
          {"origin", "http://localhost:5173"},
          {"host", "127.0.0.1:8787"}}},
    };
    for (const auto& c : cases) {
      // The token argument is left empty so that call() adds no authorization header of its own
      // and c.headers alone decide.
      auto r = call(route.method, route.path, "{}", "", c.headers);
      EXPECT_EQ(r.status, 401) << route.method << ' ' << route.path << " with " << c.name;
      EXPECT_EQ(r.body, nlohmann::json({{"error", "unauthorized"}})) << route.path << ' ' << c.name;
    }
    // Only "not 401" can be asked for all routes: with an empty JSON object and made-up ids each
    // one ends in its own status.
    auto with_good = call(route.method, route.path, "{}", good);
    EXPECT_NE(with_good.status, 401) << route.method << ' ' << route.path;
  }
}

TEST_F(RouteAuthTest, SocketHandshakeNeedsALiveToken) {
  std::string good = session_for("alex@example.com");
  EXPECT_TRUE(service->authenticate_socket("token=" + good).has_value());
  EXPECT_FALSE(service->authenticate_socket("").has_value());
  EXPECT_FALSE(service->authenticate_socket("token=nope").has_value());
  call("POST", "/auth/logout", "", good);
  // The same token was accepted above, so the handshake has to look at the session's present state
  // and not just at the token's form.
  EXPECT_FALSE(service->authenticate_socket("token=" + good).has_value());
}

TEST_F(RouteAuthTest, SocketHandshakeTakesTheCookieOnlyFromItsOwnOrigin) {
  std::string good = session_for("alex@example.com");
  const std::string cookie = std::string(auth::kSessionCookie) + "=" + good;
  const std::string host = "127.0.0.1:8787";
  struct Case {
    const char* name;
    std::string cookie;
    std::string origin;
    bool accepted;
  };
  // The handshake is stricter than a plain GET: a cookie without an Origin is refused here, while
  // SameOriginCookieAuthenticates expects it to pass for /api/me. The port belongs to the origin
  // too, so 9999 against 8787 is another origin.
  const Case cases[] = {
      {"same origin", cookie, "http://" + host, true},
      {"no origin", cookie, "", false},
      {"other localhost port", cookie, "http://127.0.0.1:9999", false},
      {"other site", cookie, "https://evil.example", false},
      {"no cookie", "", "http://" + host, false},
      {"unknown cookie", std::string(auth::kSessionCookie) + "=nope", "http://" + host, false},
  };
  for (const auto& c : cases) {
    // The query, where a token could stand, is empty, so only the cookie can let the socket in.
    EXPECT_EQ(service->authenticate_socket("", c.cookie, c.origin, host).has_value(), c.accepted)
        << c.name;
  }
  call("POST", "/auth/logout", "", good);
  // Cookie, origin and host are those of the accepted first case; only the logout has changed.
  EXPECT_FALSE(service->authenticate_socket("", cookie, "http://" + host, host).has_value());
}

TEST_F(RouteAuthTest, SameOriginCookieAuthenticates) {
  std::string good = session_for("alex@example.com");
  // This request has no Origin, and the session cookie stands behind another one, so the cookie
  // header must be split into its parts. The next request adds an Origin that agrees with the
  // Host.
  auto r = call("GET", "/api/me", "", "",
                {{"cookie", "other=1; fw_session=" + good}, {"host", "127.0.0.1:8787"}});
  EXPECT_EQ(r.status, 200);
  r = call("GET", "/api/me", "", "",
           {{"cookie", "fw_session=" + good},
            {"host", "127.0.0.1:8787"},
            {"origin", "http://127.0.0.1:8787"}});
  EXPECT_EQ(r.status, 200);
}

TEST_F(RouteAuthTest, LogoutRevokesOnlyThatSessionAndClosesItsSockets) {
  std::string a = session_for("alex@example.com");
  std::string b = session_for("alex@example.com");
  EXPECT_EQ(call("POST", "/auth/logout", "", a).status, 200);
  // One entry for two live sessions: only the one logged out is reported. The sink here just
  // records the hash that a real one needs to find the sockets.
  EXPECT_EQ(sink.revoked.size(), 1U);
  EXPECT_EQ(call("GET", "/api/me", "", a).status, 401);
  EXPECT_EQ(call("GET", "/api/me", "", b).status, 200);
  // Without a token it is still a harmless 200.
  EXPECT_EQ(call("POST", "/auth/logout").status, 200);
}

TEST_F(RouteAuthTest, TokensAreStoredOnlyAsHashes) {
  std::string token = session_for("alex@example.com");
  store::Statement q(db, "SELECT COUNT(*) FROM sessions WHERE token_hash = ?");
  // Binds the plain token against the hash column; a row found would mean that it was stored as it
  // is.
  q.bind(1, token);
  q.step();
  EXPECT_EQ(q.int64(0), 0);
  EXPECT_EQ(token.size(), 43U);
}

TEST_F(RouteAuthTest, CorsOnErrorsAndPreflights) {
  for (const char* origin : {"ferrowin-app://localhost", "http://localhost:5173",
                             "http://127.0.0.1:8787", "http://localhost"}) {
    auto r = call("GET", "/api/me", "", "", {{"origin", origin}});
    EXPECT_EQ(r.status, 401);
    // The refusal must carry the header as well, or a browser would keep the page from reading the
    // 401.
    EXPECT_EQ(r.header("Access-Control-Allow-Origin"), origin);
    // Browsers send a preflight without the authorization header, so it has to be answered before
    // any token is asked for.
    auto pre = call("OPTIONS", "/api/events/ev_1", "", "",
                    {{"origin", origin}, {"access-control-request-method", "PATCH"}});
    EXPECT_EQ(pre.status, 204);
    EXPECT_EQ(pre.header("Access-Control-Allow-Origin"), origin);
    EXPECT_NE(pre.header("Access-Control-Allow-Methods").find("PATCH"), std::string::npos);
    EXPECT_NE(pre.header("Access-Control-Allow-Headers").find("authorization"), std::string::npos);
  }
  // Near misses: a host that only begins with localhost and a port that is not a number must fail,
  // so comparing the start of the text is not enough. "null" is what browsers send for an origin
  // they will not name.
  for (const char* origin :
       {"https://evil.example", "http://localhost.evil.example", "http://localhost:80x", "null"}) {
    auto r = call("GET", "/api/me", "", "", {{"origin", origin}});
    EXPECT_EQ(r.header("Access-Control-Allow-Origin"), "") << origin;
  }
}

}  // namespace
}  // namespace ferrowin::cloud
