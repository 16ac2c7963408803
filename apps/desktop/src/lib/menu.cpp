/*
 * Builds the menu bar as plain data, with no toolkit calls. standard_menu_bar supplies the fixed
 * menus, and build_menu takes such a bar by value, adds the host's Reload and Settings items and
 * returns it.
 */
#include "lib/menu.hpp"

namespace ferrowin {

// Defined here, where MenuEntry is complete, because a submenu holds entries that may be submenus
// again.
bool Submenu::operator==(const Submenu& other) const {
  return title == other.title && enabled == other.enabled && items == other.items;
}

namespace {

MenuEntry item(StandardItem standard) { return MenuEntry{standard}; }
MenuEntry separator() { return MenuEntry{Separator{}}; }
MenuEntry submenu(std::string title, std::vector<MenuEntry> items) {
  return MenuEntry{Submenu{std::move(title), true, std::move(items)}};
}

}  // namespace

MenuBar standard_menu_bar(std::string_view app_name) {
  using S = StandardItem;
  return {
      submenu(std::string(app_name),
              {item(S::kAbout), separator(), item(S::kServices), separator(), item(S::kHide),
               item(S::kHideOthers), separator(), item(S::kQuit)}),
      submenu("File", {item(S::kCloseWindow)}),
      submenu("Edit", {item(S::kUndo), item(S::kRedo), separator(), item(S::kCut), item(S::kCopy),
                       item(S::kPaste), item(S::kSelectAll)}),
      submenu("View", {item(S::kFullScreen)}),
      submenu("Window", {item(S::kMinimize), item(S::kZoom), separator(), item(S::kCloseWindow)}),
      submenu("Help", {}),
  };
}

Outcome<MenuBar> build_menu(MenuBar bar) {
  // Decided before View may be appended: in an empty bar that new View would come first and be
  // mistaken for the application menu.
  bool has_application_menu = !bar.empty() && std::holds_alternative<Submenu>(bar.front().value);

  MenuEntry reload{CustomItem{std::string(kReloadItem), "Reload", "CmdOrCtrl+R", true}};
  bool placed = false;
  for (auto& entry : bar) {
    auto* view = std::get_if<Submenu>(&entry.value);
    if (view && view->title == "View") {
      view->items.insert(view->items.begin(), reload);
      placed = true;
      break;
    }
  }
  if (!placed) bar.push_back(MenuEntry{Submenu{"View", true, {reload}}});

  if (has_application_menu) {
    auto& application = std::get<Submenu>(bar.front().value);
    MenuEntry settings{
        CustomItem{std::string(kSettingsItem), "Settings\u2026", "CmdOrCtrl+,", true}};
    // Recomputed for each insert, since inserting invalidates iterators; the index is clamped so
    // that an empty menu works too.
    auto position = [&](std::size_t index) {
      return application.items.begin() +
             static_cast<std::ptrdiff_t>(std::min(index, application.items.size()));
    };
    // Both go in at index 1, the later one pushing the earlier down: About, separator, Settings,
    // then the former rest.
    application.items.insert(position(1), settings);
    application.items.insert(position(1), separator());
  }
  return bar;
}

}  // namespace ferrowin
