/*
 * Checks which key events bring the window up, and how a shortcut becomes accelerator text and an
 * id. The handler gets a counting lambda as its action, so the tests see both its return value and
 * how often it fired.
 */
#include "lib/shortcut.hpp"

#include <gtest/gtest.h>

namespace ferrowin {
namespace {

TEST(ShortcutTest, OnlyAPressOfSuperShiftKShowsTheWindow) {
  // The modifier set must match as a whole: an extra Control fails just as a missing Shift does.
  // The key name is compared with its case, so "keyk" does nothing.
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
  for (const auto& c : cases) {
    int shown = 0;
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
  EXPECT_EQ(accelerator_text(kGlobalShortcut), "<Super><Shift>k");
  EXPECT_EQ(accelerator_text({kModControl | kModAlt, "Digit3"}), "<Control><Alt>3");
  // A key without an accelerator form gives an empty string, not a half-built "<Super>".
  EXPECT_EQ(accelerator_text({kModSuper, "F13"}), "");
  EXPECT_EQ(kGlobalShortcut.id(), Shortcut({kModShift | kModSuper, "KeyK"}).id());
  EXPECT_NE(kGlobalShortcut.id(), Shortcut({kModShift, "KeyK"}).id());
}

}  // namespace
}  // namespace ferrowin
