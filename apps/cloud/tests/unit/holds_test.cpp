// The test surface's held requests and held notices: a held request waits on its
// own thread until released, and nothing (a reset, a stop) waits for it for ever;
// notices are counted, and kept in order while held.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "service_fixture.hpp"
#include "testing/faults.hpp"
#include "testing/notices.hpp"

namespace ferrowin::cloud {
namespace {

using testing::RequestHolds;
using testutil::ServiceTest;

std::size_t held_now(const RequestHolds& holds) { return holds.describe()["held"].size(); }

// Until `n` requests are held: a condition, however long the other thread takes.
void until_held(const RequestHolds& holds, std::size_t n) {
  while (held_now(holds) < n) std::this_thread::yield();
}

TEST(RequestHolds, WaitsUntilReleasedAndCountsWhatWasLetGo) {
  RequestHolds holds;
  std::thread first([&] { holds.wait("GET", "/api/events"); });
  std::thread second([&] { holds.wait("PUT", "/api/settings"); });
  until_held(holds, 2);
  auto seen = holds.describe();
  EXPECT_EQ(seen["released"], 0);
  std::set<std::string> paths;
  for (const auto& h : seen["held"])
    paths.insert(h["method"].get<std::string>() + ' ' + h["path"].get<std::string>());
  EXPECT_EQ(paths, (std::set<std::string>{"GET /api/events", "PUT /api/settings"}));
  EXPECT_EQ(holds.release(), 2U);
  first.join();
  second.join();
  EXPECT_EQ(held_now(holds), 0U);
  EXPECT_EQ(holds.describe()["released"], 2);
  // A release lets go only what is held then: a later request is held anew.
  std::thread later([&] { holds.wait("GET", "/api/me"); });
  until_held(holds, 1);
  EXPECT_EQ(holds.release(), 1U);
  later.join();
}

TEST(RequestHolds, MakingWayAndStoppingLetEverythingGo) {
  RequestHolds holds;
  std::thread held([&] { holds.wait("GET", "/api/me"); });
  until_held(holds, 1);
  {
    RequestHolds::Way way(holds);
    held.join();
    holds.wait("GET", "/api/me");  // not held while the way is kept clear
  }
  std::thread again([&] { holds.wait("GET", "/api/me"); });
  until_held(holds, 1);
  holds.stop();
  again.join();
  holds.wait("GET", "/api/me");  // stopped: never held again
  EXPECT_EQ(held_now(holds), 0U);
}

TEST(Faults, HoldRulesTakeNoStatusOrDelay) {
  auto rule =
      testing::FaultRules::parse({{"method", "get"}, {"path", "/api/events"}, {"hold", true}});
  ASSERT_TRUE(rule.ok());
  EXPECT_TRUE(rule.value().hold);
  for (const auto& bad : {nlohmann::json{{"path", "/x"}, {"hold", "yes"}},
                          nlohmann::json{{"path", "/x"}, {"hold", true}, {"status", 503}},
                          nlohmann::json{{"path", "/x"}, {"hold", true}, {"delayMs", 5}},
                          nlohmann::json{{"path", "/x"}, {"hold", false}}}) {
    EXPECT_FALSE(testing::FaultRules::parse(bad).ok()) << bad.dump();
  }
  EXPECT_TRUE(testing::beside_held("/_local/holds"));
  EXPECT_TRUE(testing::beside_held("/_local/notices/release"));
  EXPECT_FALSE(testing::beside_held("/_local/holdsx"));
  EXPECT_FALSE(testing::beside_held("/_local/faults"));
}

class HeldRequests : public ServiceTest {};

// The held request keeps the state lock its handler runs under: the hold's own
// routes answer beside it, and a reset lets it go instead of waiting for it.
TEST_F(HeldRequests, AreSeenAndReleasedBesideTheLockTheyKeep) {
  const std::string token = session_for("alex@example.com");
  for (const char* end : {"release", "reset"}) {
    ASSERT_EQ(
        call("POST", "/_local/faults", R"({"method":"GET","path":"/api/me","hold":true})").status,
        200);
    int status = 0;
    std::thread request([&] { status = call("GET", "/api/me", "", token).status; });
    testutil::Reply seen;
    do {
      seen = call("GET", "/_local/holds");
      ASSERT_EQ(seen.status, 200);
    } while (seen.body["held"].empty());
    EXPECT_EQ(seen.body["held"][0]["path"], "/api/me");
    if (std::string(end) == "release") {
      EXPECT_EQ(call("POST", "/_local/holds/release").body["releasedNow"], 1);
    } else {
      EXPECT_EQ(call("POST", "/_local/reset").status, 200);
    }
    request.join();
    EXPECT_EQ(status, 200) << end;
    if (std::string(end) == "release") {
      EXPECT_EQ(call("GET", "/api/me", "", token).status, 200);
    }
  }
  EXPECT_EQ(call("POST", "/_local/holds").status, 405);
}

TEST_F(HeldRequests, TheHoldRoutesRunWhereTheyAreRead) {
  for (const char* path : {"/_local/holds", "/_local/holds/release", "/_local/notices",
                           "/_local/notices/hold", "/_local/notices/release"}) {
    http::Request r;
    r.method = "GET";
    r.path = path;
    EXPECT_EQ(service->lane(r), Lane::kHere) << path;
  }
}

// Records what reaches the hub, later work included, in order.
struct OrderSink : testutil::RecordingSink {
  std::vector<std::string> order;
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> timers;
  void changed(const std::string& user_id) override { order.push_back("changed " + user_id); }
  void later(std::chrono::milliseconds delay, std::function<void()> work) override {
    order.push_back("later " + std::to_string(delay.count()));
    timers.emplace_back(delay, std::move(work));
  }
};

TEST(NoticeGate, CountsEveryNoticeAndKeepsThemInOrderWhileHeld) {
  OrderSink hub;
  testing::NoticeGate gate(hub);
  gate.changed("u1");
  EXPECT_EQ(hub.order, std::vector<std::string>{"changed u1"});
  gate.hold();
  gate.changed("u2");
  gate.later(std::chrono::milliseconds(300), [&] { gate.changed("u3"); });
  gate.changed("u2");
  gate.send("u2", "message");  // messages are never held
  EXPECT_EQ(hub.order.size(), 1U);
  auto seen = gate.describe();
  EXPECT_EQ(seen["holding"], true);
  EXPECT_EQ(seen["kept"], 3);
  EXPECT_EQ(seen["changed"], (nlohmann::json{{"u1", 1}, {"u2", 2}}));
  gate.release();
  EXPECT_EQ(hub.order,
            (std::vector<std::string>{"changed u1", "changed u2", "later 300", "changed u2"}));
  ASSERT_EQ(hub.timers.size(), 1U);
  hub.timers[0].second();  // the kept work, run by the hub's timer, reports through the gate
  EXPECT_EQ(hub.order.back(), "changed u3");
  EXPECT_EQ(gate.describe()["changed"]["u3"], 1);
  gate.hold();
  gate.changed("u4");
  gate.reset();  // lets go of what it kept, and forgets the counts
  EXPECT_EQ(hub.order.back(), "changed u4");
  EXPECT_EQ(
      gate.describe(),
      (nlohmann::json{{"holding", false}, {"changed", nlohmann::json::object()}, {"kept", 0}}));
}

}  // namespace
}  // namespace ferrowin::cloud
