/*
 * Tests the global shortcut from three sides: which key event shows the window, how a shortcut is
 * written as text for a key grabber and for the desktop portal, and how a binding through the
 * portal behaves. For the last, a fake portal stores the callbacks it is given in a record that
 * the test holds, and the test calls them to play the desktop's answer and key presses. The order
 * matters there: binding happens while the run object is built, then comes the answer, then the
 * presses.
 */
#include "lib/shortcut.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace ferrowin {
namespace {

TEST(ShortcutTest, OnlyAPressOfSuperShiftKShowsTheWindow) {
  struct Case {
    Shortcut shortcut;
    KeyState state;
    bool shows;
  } cases[] = {
      {{kModSuper | kModShift, "KeyK"}, KeyState::kPressed, true},
      {{kModSuper | kModShift, "KeyK"}, KeyState::kReleased, false},
      {{kModSuper, "KeyK"}, KeyState::kPressed, false},
      {{kModShift, "KeyK"}, KeyState::kPressed, false},
      {{kModSuper | kModShift | kModControl, "KeyK"}, KeyState::kPressed, false},
      {{kModControl | kModShift, "KeyK"}, KeyState::kPressed, false},
      {{kModSuper | kModShift, "KeyL"}, KeyState::kPressed, false},
      {{kModSuper | kModShift, "keyk"}, KeyState::kPressed, false},
  };
  // The modifiers must match exactly, so an additional Control is refused just like a missing
  // Shift, and the key name is case-sensitive: "keyk" is not "KeyK".
  for (const auto& c : cases) {
    int shown = 0;
    // The return value and the callback must agree: true exactly when the window was shown.
    EXPECT_EQ(handle_shortcut(c.shortcut, c.state, [&] { ++shown; }), c.shows);
    EXPECT_EQ(shown, c.shows ? 1 : 0) << c.shortcut.key << " " << c.shortcut.modifiers;
  }
}

TEST(ShortcutTest, PressAndReleaseShowOnce) {
  int shown = 0;
  handle_shortcut(kGlobalShortcut, KeyState::kPressed, [&] { ++shown; });
  handle_shortcut(kGlobalShortcut, KeyState::kReleased, [&] { ++shown; });
  EXPECT_EQ(shown, 1);
}

TEST(ShortcutTest, AcceleratorTextForTheKeyGrabber) {
  // Key names lose their prefix, so KeyK becomes k and Digit3 becomes 3. F13 has no text in this
  // form, and the empty result stands for that.
  EXPECT_EQ(accelerator_text(kGlobalShortcut), "<Super><Shift>k");
  EXPECT_EQ(accelerator_text({kModControl | kModAlt, "Digit3"}), "<Control><Alt>3");
  EXPECT_EQ(accelerator_text({kModSuper, "F13"}), "");
  // The modifiers are combined bits, so the order in which they are written cannot change the id,
  // while leaving one out must.
  EXPECT_EQ(kGlobalShortcut.id(), Shortcut({kModShift | kModSuper, "KeyK"}).id());
  EXPECT_NE(kGlobalShortcut.id(), Shortcut({kModShift, "KeyK"}).id());
}

TEST(ShortcutTest, PortalTriggerText) {
  // The portal uses other names and another order than the key grabber: Super is written LOGO and
  // comes after SHIFT.
  EXPECT_EQ(portal_trigger_text(kGlobalShortcut), "SHIFT+LOGO+k");
  EXPECT_EQ(portal_trigger_text({kModControl | kModAlt, "Digit3"}), "CTRL+ALT+3");
  EXPECT_EQ(portal_trigger_text({kModSuper, "F13"}), "");
}

// Stands in for the desktop's portal: records what was asked and lets the
// test answer and press as the desktop would.
struct FakePortalRecord {
  std::vector<PortalBinding> requests;
  // Empty until bind has been called; calling it plays the desktop's reply to the request.
  std::function<void(Status)> answer;
  std::function<void()> press;
  // Lives in the record rather than in the portal, so that it can still be read after the portal
  // is gone.
  bool destroyed = false;
};

// Holds only a reference to the record, which therefore has to outlive it: the destructor still
// writes there.
class FakePortal final : public ShortcutPortal {
 public:
  explicit FakePortal(FakePortalRecord& record) : record_(record) {}
  ~FakePortal() override {
    record_.destroyed = true;
    // Drops the activation callback, so the test can see that no press is possible after the
    // session has ended.
    record_.press = nullptr;
  }
  void bind(const PortalBinding& binding, std::function<void(Status)> bound,
            std::function<void()> activated) override {
    record_.requests.push_back(binding);
    record_.answer = std::move(bound);
    record_.press = std::move(activated);
  }

 private:
  FakePortalRecord& record_;
};

// Members are destroyed in reverse order, so held, and with it the portal, goes before the record
// the portal writes to.
struct PortalRun {
  FakePortalRecord record;
  std::vector<std::string> unavailable;
  int granted = 0;
  int shown = 0;
  std::unique_ptr<GlobalShortcut> held;

  // The callbacks capture this, so the object must not be moved once built. The request is made in
  // here, and a test finds it in the record straight away.
  explicit PortalRun(const Shortcut& shortcut = kGlobalShortcut) {
    held = bind_portal_shortcut(
        std::make_unique<FakePortal>(record), shortcut,
        [this](const Shortcut& pressed, KeyState state) {
          // Presses pass through the same filter as in the first tests, so shown rises only if the
          // portal reports the right shortcut in the pressed state.
          handle_shortcut(pressed, state, [this] { ++shown; });
        },
        [this](const std::string& why) { unavailable.push_back(why); }, [this] { ++granted; });
  }
};

TEST(PortalShortcutTest, AsksForTheCombinationWithADescription) {
  PortalRun run;
  ASSERT_EQ(run.record.requests.size(), 1u);
  EXPECT_EQ(run.record.requests[0].preferred_trigger, "SHIFT+LOGO+k");
  EXPECT_EQ(run.record.requests[0].id, "show-palette");
  EXPECT_FALSE(run.record.requests[0].description.empty());
}

TEST(PortalShortcutTest, EachActivationIsOnePressOnceBound) {
  PortalRun run;
  // Asking is not being granted: the count must stay at 0 until the desktop has answered.
  EXPECT_EQ(run.granted, 0) << "granted before the desktop answered";
  run.record.answer(succeed());
  EXPECT_EQ(run.granted, 1);
  run.record.press();
  run.record.press();
  // Two activations without a release in between still show the window twice.
  EXPECT_EQ(run.shown, 2);
  EXPECT_TRUE(run.unavailable.empty());
}

TEST(PortalShortcutTest, ARefusalIsReportedOnceWithItsReason) {
  PortalRun run;
  run.record.answer(fail("the desktop did not grant the shortcut"));
  EXPECT_EQ(run.unavailable, std::vector<std::string>{"the desktop did not grant the shortcut"});
  EXPECT_EQ(run.granted, 0);
  EXPECT_EQ(run.shown, 0);
}

TEST(PortalShortcutTest, TheSessionEndsWithTheShortcut) {
  PortalRun run;
  ASSERT_NE(run.held, nullptr);
  // Giving up the returned handle is all it takes to end the session, since the handle owns the
  // portal.
  run.held.reset();
  EXPECT_TRUE(run.record.destroyed);
  EXPECT_FALSE(run.record.press);
}

TEST(PortalShortcutTest, AKeyWithoutATriggerNameAsksNothing) {
  PortalRun run({kModSuper, "F13"});
  // F13 gives an empty trigger text, so the binding stops before the portal is asked: no handle,
  // no request, and one report naming the key.
  EXPECT_EQ(run.held, nullptr);
  EXPECT_TRUE(run.record.requests.empty());
  EXPECT_EQ(run.unavailable, std::vector<std::string>{"no key name for F13"});
}

TEST(PortalShortcutTest, SenderPartOfRequestPaths) {
  // The leading colon of a unique bus name is dropped and its dots become underscores, because
  // D-Bus object paths allow neither character.
  EXPECT_EQ(portal_sender_part(":1.42"), "1_42");
  EXPECT_EQ(portal_sender_part("1.2.3"), "1_2_3");
}

}  // namespace
}  // namespace ferrowin
