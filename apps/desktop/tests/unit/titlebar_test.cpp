/*
 * Checks when the titlebar inset is applied again and where the close button is placed. A resize
 * or focus event schedules a delayed task and raises a generation number; when the task runs, it
 * acts only if no later event has raised the number since, and it does so through the main thread.
 * The fixture replaces timers and main thread with hand-driven ones, so no test waits.
 */
#include <gtest/gtest.h>

#include <vector>

#include "titlebar/titlebar_inset.hpp"

namespace ferrowin {
namespace {

struct ManualTimers : Timers {
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> scheduled;
  void after(std::chrono::milliseconds delay, std::function<void()> work) override {
    scheduled.emplace_back(delay, std::move(work));
  }
  // The list is moved out before the work runs, so work that schedules again lands in the next
  // round instead of changing the vector being walked.
  void fire_all() {
    auto due = std::move(scheduled);
    scheduled.clear();
    for (auto& [delay, work] : due) work();
  }
};

struct InlineMain : MainThread {
  bool closed = false;
  // Returns an error text when the work was not run, and nothing when it was.
  std::optional<std::string> post(std::function<void()> work) override {
    if (closed) return "event loop closed";
    work();
    return std::nullopt;
  }
};

struct Fixture {
  // Members are built in this order, so timers, main and the counter exist before inset is built
  // from them, and they are destroyed after it.
  ManualTimers timers;
  InlineMain main;
  int reapplied = 0;
  TitlebarInset inset{timers, main, [this] { ++reapplied; }};
};

TEST(TitlebarInsetTest, OnlyResizeAndFocusChangesSchedule) {
  struct Case {
    WindowEvent event;
    bool schedules;
  } cases[] = {
      {WindowEvent::kResized, true},
      {WindowEvent::kFocused, true},
      {WindowEvent::kUnfocused, true},
      {WindowEvent::kMoved, false},
      {WindowEvent::kCloseRequested, false},
      {WindowEvent::kDestroyed, false},
      {WindowEvent::kScaleFactorChanged, false},
      {WindowEvent::kFileDrop, false},
      {WindowEvent::kThemeChanged, false},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.inset.handle_window_event(c.event);
    EXPECT_EQ(f.timers.scheduled.size(), c.schedules ? 1u : 0u);
    EXPECT_EQ(f.inset.reapply_generation(), c.schedules ? 1u : 0u);
    if (c.schedules) {
      EXPECT_EQ(f.timers.scheduled[0].first, std::chrono::milliseconds(450));
    }
    f.timers.fire_all();
    EXPECT_EQ(f.reapplied, c.schedules ? 1 : 0);
  }
}

TEST(TitlebarInsetTest, InABurstOnlyTheLatestGenerationActs) {
  Fixture f;
  for (int i = 0; i < 5; ++i) f.inset.handle_window_event(WindowEvent::kResized);
  f.inset.handle_window_event(WindowEvent::kFocused);
  EXPECT_EQ(f.timers.scheduled.size(), 6u);
  EXPECT_EQ(f.inset.reapply_generation(), 6u);
  // All six tasks run, but only the one scheduled as generation 6 finds its number still current.
  f.timers.fire_all();
  EXPECT_EQ(f.reapplied, 1);
}

TEST(TitlebarInsetTest, SettledEventsEachActOnce) {
  Fixture f;
  f.inset.handle_window_event(WindowEvent::kFocused);
  f.timers.fire_all();
  f.inset.handle_window_event(WindowEvent::kUnfocused);
  f.timers.fire_all();
  EXPECT_EQ(f.reapplied, 2);
}

TEST(TitlebarInsetTest, AnEventDuringTheWaitCancelsTheEarlierTask) {
  Fixture f;
  f.inset.handle_window_event(WindowEvent::kResized);
  // Taking the task out lets it run after the second event, like a timer that was already under
  // way. Clearing the list keeps fire_all from calling the emptied function.
  auto first = std::move(f.timers.scheduled[0].second);
  f.timers.scheduled.clear();
  f.inset.handle_window_event(WindowEvent::kResized);
  first();
  EXPECT_EQ(f.reapplied, 0);
  f.timers.fire_all();
  EXPECT_EQ(f.reapplied, 1);
}

TEST(TitlebarInsetTest, AFailedPostIsIgnored) {
  Fixture f;
  f.main.closed = true;
  f.inset.handle_window_event(WindowEvent::kResized);
  f.timers.fire_all();
  EXPECT_EQ(f.reapplied, 0);
}

TEST(ComputeInsetTest, PlacesTheCloseButtonAndHeight) {
  struct Case {
    const char* name;
    InsetMeasure measure;
    std::optional<InsetPlacement> placement;
  } cases[] = {
      {"already in place", {16, 16, 24, 24, false}, InsetPlacement{16, 13, 13}},
      {"drifted right by theme padding", {22, 16, 24, 24, false}, InsetPlacement{10, 13, 13}},
      {"margin lost", {6, 0, 30, 24, false}, InsetPlacement{10, 10, 10}},
      {"never negative", {40, 0, 24, 24, false}, InsetPlacement{0, 13, 13}},
      {"odd extra splits with the larger half below",
       {16, 16, 23, 24, false},
       InsetPlacement{16, 13, 14}},
      {"full screen leaves everything", {0, 0, 24, 24, true}, std::nullopt},
      {"no button measured yet", {16, 16, 0, 0, false}, std::nullopt},
  };
  // The first expected number is 16 plus the second measure minus the first, never below zero: 16
  // + 16 - 22 = 10, while 16 + 0 - 40 gives 0. The other two share 26 plus the fourth measure
  // minus the third: 26 + 24 - 30 = 20 gives 10 and 10, and 26 + 24 - 23 = 27 gives 13 and 14.
  for (const auto& c : cases) {
    EXPECT_EQ(compute_inset(c.measure, 16, 26), c.placement) << c.name;
  }
}

}  // namespace
}  // namespace ferrowin
