/*
 * Checks that a reply guard passes on one answer and no more, whether it is resolved, rejected,
 * dropped, moved or used from another thread. Each test gives the guard a callback that appends to
 * a Recorder and then counts the entries. The last test sends command names to a router that
 * refuses them and reads the refusals through the same Recorder.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "lib/command_router.hpp"

namespace ferrowin {
namespace {

struct Answer {
  bool ok;
  std::string text;
};

struct Recorder {
  std::vector<Answer> answers;
  // The callback keeps a plain pointer to this Recorder, so the Recorder must outlive the guard
  // made from it.
  ReplyGuard guard() {
    return ReplyGuard([this](bool ok, std::string text) { answers.push_back({ok, text}); });
  }
};

TEST(ReplyGuard, AnswersExactlyOnce) {
  Recorder rec;
  {
    auto guard = rec.guard();
    EXPECT_TRUE(guard.pending());
    guard.resolve("{\"lat\":1.5,\"lng\":2}");
    EXPECT_FALSE(guard.pending());
    // Both late calls reach a guard that is already settled, so neither may add a second entry.
    guard.reject("late");
    guard.resolve("null");
  }
  ASSERT_EQ(rec.answers.size(), 1u);
  EXPECT_TRUE(rec.answers[0].ok);
  EXPECT_EQ(rec.answers[0].text, "{\"lat\":1.5,\"lng\":2}");
}

TEST(ReplyGuard, DroppedUnansweredRejects) {
  Recorder rec;
  { auto guard = rec.guard(); }
  ASSERT_EQ(rec.answers.size(), 1u);
  EXPECT_FALSE(rec.answers[0].ok);
  EXPECT_EQ(rec.answers[0].text, kReplyDroppedText);
}

TEST(ReplyGuard, MovingTransfersTheDutyToAnswer) {
  Recorder rec;
  auto first = rec.guard();
  ReplyGuard second = std::move(first);
  EXPECT_FALSE(first.pending());
  EXPECT_TRUE(second.pending());
  first.reject("ignored: moved from");
  EXPECT_TRUE(rec.answers.empty());

  // Assigning over a pending guard settles the overwritten invocation.
  Recorder other;
  ReplyGuard target = other.guard();
  target = std::move(second);
  ASSERT_EQ(other.answers.size(), 1u);
  EXPECT_EQ(other.answers[0].text, kReplyDroppedText);
  target.reject("denied");
  ASSERT_EQ(rec.answers.size(), 1u);
  EXPECT_FALSE(rec.answers[0].ok);
  EXPECT_EQ(rec.answers[0].text, "denied");
}

TEST(ReplyGuard, CanAnswerFromAnotherThread) {
  Recorder rec;
  auto guard = rec.guard();
  // The lambda must be mutable, or the captured guard would be const inside it. The join comes
  // before the reads, so the vector is not used by two threads at once.
  std::thread worker([g = std::move(guard)]() mutable { g.resolve("\"granted\""); });
  worker.join();
  ASSERT_EQ(rec.answers.size(), 1u);
  EXPECT_EQ(rec.answers[0].text, "\"granted\"");
}

TEST(RefusingRouter, RefusesEveryNameWithTheShellText) {
  RefusingRouter router;
  for (const char* name : {"get_current_position", "Get_Current_Position", "", "x y"}) {
    Recorder rec;
    router.dispatch(name, "{}", rec.guard());
    ASSERT_EQ(rec.answers.size(), 1u) << name;
    EXPECT_FALSE(rec.answers[0].ok);
    EXPECT_EQ(rec.answers[0].text, std::string("Command ") + name + " not found");
  }
}

}  // namespace
}  // namespace ferrowin
