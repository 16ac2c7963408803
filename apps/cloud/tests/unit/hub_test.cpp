// Live-sync notices: one per burst, only to the user's own sockets, sockets of a
// revoked session closed.
#include "sync/hub.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

namespace ferrowin::cloud::sync {
namespace {

// Records what the hub does to it instead of using a network: sent texts pile up in order and
// close() only sets a flag, so a test can read both afterwards.
struct FakeSocket : NoticeSocket {
  FakeSocket(std::string user, std::string hash) : user(std::move(user)), hash(std::move(hash)) {}
  const std::string& user_id() const override { return user; }
  const std::string& token_hash() const override { return hash; }
  void send(const std::string& text) override { sent.push_back(text); }
  void close() override { closed = true; }
  std::string user, hash;
  std::vector<std::string> sent;
  bool closed = false;
};

TEST(Hub, CoalescesABurstIntoOneNoticePerSocketOfThatUser) {
  boost::asio::io_context ioc;
  Hub hub(ioc, std::chrono::milliseconds(20));
  auto a1 = std::make_shared<FakeSocket>("u1", "h1");
  auto a2 = std::make_shared<FakeSocket>("u1", "h2");
  auto b = std::make_shared<FakeSocket>("u2", "h3");
  hub.attach(a1);
  hub.attach(a2);
  hub.attach(b);
  // All five calls are made before the io_context runs, so no handler can run between them; each
  // socket of u1 must end with one notice, not five.
  for (int i = 0; i < 5; ++i) hub.changed("u1");
  ioc.run();
  EXPECT_EQ(a1->sent, std::vector<std::string>{R"({"type":"changed"})"});
  EXPECT_EQ(a2->sent.size(), 1U);
  EXPECT_TRUE(b->sent.empty());

  // A later burst is a new notice.
  ioc.restart();
  hub.changed("u1");
  // run() returns how many handlers it ran, so 1 shows that the new notice cost a single handler
  // for both sockets of u1.
  std::size_t handlers = ioc.run();
  EXPECT_EQ(handlers, 1U);
  EXPECT_EQ(a1->sent.size(), 2U);
}

TEST(Hub, ClosesTheSocketsOfARevokedSessionAndForgetsDeadOnes) {
  boost::asio::io_context ioc;
  Hub hub(ioc, std::chrono::milliseconds(1));
  auto a = std::make_shared<FakeSocket>("u1", "h1");
  auto b = std::make_shared<FakeSocket>("u1", "h2");
  hub.attach(a);
  hub.attach(b);
  hub.session_revoked("h1");
  ioc.poll();  // sockets are closed on the I/O thread
  // poll() leaves the context stopped once no work remains, and a stopped context would make the
  // run() at the end return without running anything.
  ioc.restart();
  EXPECT_TRUE(a->closed);
  EXPECT_FALSE(b->closed);
  // The test's own reference to b goes here, while a is closed but still held, so one of the two
  // may be counted.
  b.reset();
  EXPECT_EQ(hub.socket_count(), 1U);
  hub.drop_all();
  // Nothing is asserted after this: a change for a user without sockets must simply let run()
  // finish.
  hub.changed("nobody");
  ioc.run();
}

}  // namespace
}  // namespace ferrowin::cloud::sync
