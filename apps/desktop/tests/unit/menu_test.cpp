/*
 * Checks where build_menu puts Reload and Settings, by comparing its whole result with menu bars
 * written out by hand. The small helpers shorten that writing, and kReload and kSettings are the
 * exact entries expected, so a changed title or shortcut fails just as a changed position does.
 */
#include "lib/menu.hpp"

#include <gtest/gtest.h>

namespace ferrowin {
namespace {

using S = StandardItem;

MenuEntry item(S s) { return MenuEntry{s}; }
MenuEntry sep() { return MenuEntry{Separator{}}; }
MenuEntry sub(std::string title, std::vector<MenuEntry> items) {
  return MenuEntry{Submenu{std::move(title), true, std::move(items)}};
}
const MenuEntry kReload{CustomItem{"reload", "Reload", "CmdOrCtrl+R", true}};
const MenuEntry kSettings{CustomItem{"settings", "Settings\u2026", "CmdOrCtrl+,", true}};

TEST(BuildMenuTest, StandardBarGetsReloadAndSettings) {
  auto built = build_menu(standard_menu_bar("Ferrowin"));
  ASSERT_TRUE(built.ok());
  MenuBar expected = {
      sub("Ferrowin", {item(S::kAbout), sep(), kSettings, sep(), item(S::kServices), sep(),
                       item(S::kHide), item(S::kHideOthers), sep(), item(S::kQuit)}),
      sub("File", {item(S::kCloseWindow)}),
      sub("Edit", {item(S::kUndo), item(S::kRedo), sep(), item(S::kCut), item(S::kCopy),
                   item(S::kPaste), item(S::kSelectAll)}),
      sub("View", {kReload, item(S::kFullScreen)}),
      sub("Window", {item(S::kMinimize), item(S::kZoom), sep(), item(S::kCloseWindow)}),
      sub("Help", {}),
  };
  EXPECT_EQ(built.value(), expected);
  EXPECT_EQ(std::get<CustomItem>(kSettings.value).title, "Settings\xE2\x80\xA6");
}

// The expected menus match inserting Settings at index 1 and then a separator at index 1, with
// positions past the end appending. About alone becomes About, Settings and then About, separator,
// Settings; an empty menu becomes Settings and then Settings, separator.
TEST(BuildMenuTest, Variants) {
  struct Case {
    const char* name;
    MenuBar bar;
    MenuBar expected;
  } cases[] = {
      {"no View: one is appended holding only Reload",
       {sub("Ferrowin", {item(S::kAbout), sep(), item(S::kQuit)}), sub("Edit", {item(S::kCopy)})},
       {sub("Ferrowin", {item(S::kAbout), sep(), kSettings, sep(), item(S::kQuit)}),
        sub("Edit", {item(S::kCopy)}), sub("View", {kReload})}},
      {"View matched exactly, first one only",
       {sub("Ferrowin", {item(S::kAbout)}), sub("view", {}), sub("View", {item(S::kFullScreen)}),
        sub("View", {})},
       {sub("Ferrowin", {item(S::kAbout), sep(), kSettings}), sub("view", {}),
        sub("View", {kReload, item(S::kFullScreen)}), sub("View", {})}},
      {"first entry not a submenu: no Settings",
       {item(S::kQuit), sub("View", {})},
       {item(S::kQuit), sub("View", {kReload})}},
      {"empty bar: only View with Reload", {}, {sub("View", {kReload})}},
      {"empty application menu: positions past the end append",
       {sub("Ferrowin", {}), sub("View", {})},
       {sub("Ferrowin", {kSettings, sep()}), sub("View", {kReload})}},
  };
  for (auto& c : cases) {
    auto built = build_menu(c.bar);
    ASSERT_TRUE(built.ok()) << c.name;
    EXPECT_EQ(built.value(), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace ferrowin
