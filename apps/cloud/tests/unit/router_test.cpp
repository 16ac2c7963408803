// The route table: matching, parameters, 404 against 405 with Allow, and the
// service's uniform answers and change notices on top of it.
#include "http/router.hpp"

#include <gtest/gtest.h>

#include "app/service.hpp"
#include "service_fixture.hpp"

namespace ferrowin::cloud {
namespace {

using http::Call;
using http::Response;
using http::Router;

// Each route answers with its own name, so a match shows which route won.
Router sample_router() {
  Router r;
  // The handler copies the name, because it is called long after this function has returned.
  // Response::error() puts the name in the body's "error" field, where the test reads it back.
  auto named = [](std::string name) {
    return [name](Call&) { return Response::error(200, name); };
  };
  r.add({"GET", "/api/events", named("list")});
  r.add({"POST", "/api/events", named("create")});
  r.add({"PATCH", "/api/events/:id", named("update")});
  r.add({"DELETE", "/api/events/:id", named("remove")});
  r.add({"POST", "/api/events/:id/rsvp", named("rsvp")});
  r.add({"PATCH", "/api/accounts/:id", named("patch-account")});
  r.add({"POST", "/api/accounts/move", named("move")});
  r.add({"POST", "/api/accounts/:id/disconnect", named("disconnect")});
  // "*" takes any method, so a request for this path cannot end in a 405.
  r.add({"*", "/api/ws", named("ws")});
  return r;
}

TEST(Router, MatchesMethodAndPatternOrExplainsWhyNot) {
  const Router router = sample_router();
  struct Case {
    const char* method;
    const char* path;
    const char* route;  // nullptr: no match
    const char* allow;  // for no match: "" means 404
    std::map<std::string, std::string, std::less<>> params;
  } cases[] = {
      {"GET", "/api/events", "list", "", {}},
      {"POST", "/api/events/", "create", "", {}},
      {"GET", "//api//events//", "list", "", {}},
      {"PATCH", "/api/events/ev_1", "update", "", {{"id", "ev_1"}}},
      {"DELETE", "/api/events/ev%2F1", "remove", "", {{"id", "ev/1"}}},
      {"POST", "/api/events/ev_1/rsvp/", "rsvp", "", {{"id", "ev_1"}}},
      {"PUT", "/api/events", nullptr, "GET, POST", {}},
      {"GET", "/api/events/ev_1", nullptr, "PATCH, DELETE", {}},
      {"GET", "/api/events/ev_1/rsvp", nullptr, "POST", {}},
      // HEAD is its own method: a GET route does not answer it.
      {"HEAD", "/api/events", nullptr, "GET, POST", {}},
      {"GET", "/api/events/ev_1/other", nullptr, "", {}},
      {"GET", "/api/events/ev_1/rsvp/x", nullptr, "", {}},
      {"GET", "/api", nullptr, "", {}},
      {"GET", "/api/eventsx", nullptr, "", {}},
      {"GET", "/API/events", nullptr, "", {}},
      // A literal segment beats a parameter: "move" is no account id.
      {"POST", "/api/accounts/move", "move", "", {}},
      {"PATCH", "/api/accounts/move", nullptr, "POST", {}},
      {"PATCH", "/api/accounts/acc_1", "patch-account", "", {{"id", "acc_1"}}},
      {"POST", "/api/accounts/move/disconnect", "disconnect", "", {{"id", "move"}}},
      {"DELETE", "/api/ws", "ws", "", {}},
      {"GET", "/api/ws/x", nullptr, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    // Empty segments vanish, so "//api//events//" is the same as "/api/events". The path must be
    // split before its escapes are decoded: "ev%2F1" stays one segment and arrives as the id
    // "ev/1", not as two segments.
    auto seg = split_path(c.path);
    ASSERT_TRUE(seg.has_value());
    // A literal route hides the parameter route for its path even when the method does not fit:
    // PATCH on /api/accounts/move gets a 405 with only POST, although PATCH /api/accounts/:id
    // exists. The longer /api/accounts/move/disconnect has no literal rival, so there "move" is
    // taken as the id.
    auto m = router.match(c.method, *seg);
    if (c.route == nullptr) {
      EXPECT_EQ(m.route, nullptr);
      // Compared as one string, so the order counts too: methods stand in the order their routes
      // were added.
      EXPECT_EQ(m.allow, c.allow);
      continue;
    }
    ASSERT_NE(m.route, nullptr);
    nlohmann::json body;
    const std::string user;
    http::Request request;
    // The named handlers ignore their Call, so an empty request, body and user are enough to build
    // one.
    Call call{request, m.params, body, user};
    EXPECT_EQ(nlohmann::json::parse(m.route->handler(call).body)["error"], c.route);
    EXPECT_EQ(m.params, c.params);
  }
}

// Runs against the service's own routes instead of the sample table above.
class RouteTable : public testutil::ServiceTest {};

TEST_F(RouteTable, ServiceAnswersEveryRouteTheSameWay) {
  const std::string token = session_for("alex@example.com");
  struct Case {
    const char* method;
    const char* path;
    const char* body;
    int status;
    const char* allow;  // expected Allow header, "" for none
  } cases[] = {
      {"DELETE", "/api/settings", "", 405, "GET, PUT"},
      {"POST", "/api/events/ev_1", "", 405, "PATCH, DELETE"},
      {"PATCH", "/api/accounts/move", "", 405, "POST"},
      {"HEAD", "/api/me", "", 405, "GET"},
      {"GET", "/auth/logout", "", 405, "POST"},
      {"PUT", "/auth/google/start", "", 405, "GET, HEAD"},
      {"GET", "/api/nothing", "", 404, ""},
      {"GET", "/auth/nothing", "", 404, ""},
      // The method is checked before the body is read.
      {"GET", "/api/events/ev_1/rsvp", "{not json", 405, "POST"},
      {"PUT", "/api/settings", "{not json", 400, ""},
      {"POST", "/auth/desktop/exchange", "{not json", 400, ""},
      // Routes that take no body ignore one that is not JSON.
      {"POST", "/api/sync", "{not json", 200, ""},
      {"GET", "/api/me/", "", 200, ""},
      {"POST", "/api/ws", "", 426, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    // A live token goes with each call, because without one an unknown /api path answers 401 and
    // its 404 would not show. The plain POST to /api/ws passes that check and gets 426, Upgrade
    // Required, as it asks for no socket.
    auto r = call(c.method, c.path, c.body, token);
    EXPECT_EQ(r.status, c.status);
    // Checked for each case, not only for 405: header() returns an empty string for a missing
    // header, so the other answers must come without Allow. HEAD is listed only where it is
    // accepted: /auth/google/start names it, /api/me does not.
    EXPECT_EQ(r.header("Allow"), c.allow);
    if (c.status == 405) {
      EXPECT_EQ(r.body["error"], "method_not_allowed");
    }
    if (c.status == 404) {
      EXPECT_EQ(r.body["error"], "not_found");
    }
  }
}

TEST_F(RouteTable, OnlySuccessfulChangesSendANotice) {
  const std::string token = session_for("alex@example.com");
  // The id that the sink is given, as the service itself reports it for this token.
  const std::string user = me(token)["userId"].get<std::string>();
  struct Case {
    const char* method;
    const char* path;
    const char* body;
    int status;
    // How many times the user's id must reach the sink. Only the PUT that is accepted counts; a
    // read, a refused value, a broken body, a wrong method and a missing account leave it at 0.
    int notices;
  } cases[] = {
      {"GET", "/api/settings", "", 200, 0},
      {"PUT", "/api/settings", R"({"defaultEventMinutes": 30})", 200, 1},
      {"PUT", "/api/settings", R"({"defaultEventMinutes": 7})", 400, 0},
      {"PUT", "/api/settings", "{not json", 400, 0},
      {"DELETE", "/api/settings", "", 405, 0},
      {"PATCH", "/api/accounts/acc_missing", R"({"displayName": "Work"})", 404, 0},
      {"POST", "/api/events", "{}", 400, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + c.body);
    // The sink lives for the whole test, so without this the notice of the accepted PUT would be
    // counted again in the cases after it.
    sink.changes.clear();
    auto r = call(c.method, c.path, c.body, token);
    EXPECT_EQ(r.status, c.status) << r.body.dump();
    // Builds a list with that many copies of the id, so one comparison checks the number of
    // notices and whom they are for; 0 gives an empty list.
    EXPECT_EQ(sink.changes, std::vector<std::string>(c.notices, user));
  }
}

}  // namespace
}  // namespace ferrowin::cloud
