#pragma once

// The menu bar as data: the standard menus plus the host's two items, "Reload" at the top
// of View and "Settings…" under About in the application menu. Rendering it, and the
// items' actions, live in menu_gtk.cpp.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/commands_outcome.hpp"

namespace ferrowin {

class HostContext;

enum class StandardItem {
  kAbout,
  kServices,
  kHide,
  kHideOthers,
  kQuit,
  kCloseWindow,
  kUndo,
  kRedo,
  kCut,
  kCopy,
  kPaste,
  kSelectAll,
  kFullScreen,
  kMinimize,
  kZoom,
};

struct CustomItem {
  std::string id;
  std::string title;
  std::string accelerator;  // "CmdOrCtrl+R"
  bool enabled = true;
  bool operator==(const CustomItem&) const = default;
};

struct Separator {
  bool operator==(const Separator&) const = default;
};

struct MenuEntry;

struct Submenu {
  std::string title;
  bool enabled = true;
  std::vector<MenuEntry> items;
  bool operator==(const Submenu&) const;
};

struct MenuEntry {
  std::variant<StandardItem, CustomItem, Separator, Submenu> value;
  bool operator==(const MenuEntry&) const = default;
};

using MenuBar = std::vector<MenuEntry>;

inline constexpr std::string_view kSettingsItem = "settings";
inline constexpr std::string_view kReloadItem = "reload";
inline constexpr std::string_view kOpenSettingsScript =
    "window.dispatchEvent(new CustomEvent('app:open-settings'))";
inline constexpr std::string_view kReloadScript = "window.location.reload()";
inline constexpr std::string_view kOpenPaletteScript =
    "window.dispatchEvent(new CustomEvent('app:open-palette'))";
// The link a system shortcut of the user's own can open where the desktop
// grants the application none: it does what the global shortcut does.
inline constexpr std::string_view kPaletteLink = "ferrowin://palette";

// The shell's standard menu bar, without the host's items.
MenuBar standard_menu_bar(std::string_view app_name);

// Adds the host's items to `bar`. The application menu is the bar's first entry as given,
// when it is a submenu.
Outcome<MenuBar> build_menu(MenuBar bar);

// Brings the main window forward: show, leave the minimized state, take focus.
// On Wayland, `activation_token` (handed over by the launch that asks) lets
// the compositor raise the window rather than mark it as wanting attention.
void show_main(HostContext& host, const std::string& activation_token = {});

// The global shortcut's action: the main window forward with the command palette open.
void show_palette(HostContext& host, const std::string& activation_token = {});

// The action of a host item; other identifiers do nothing.
void handle_menu_event(HostContext& host, std::string_view id);

// Renders `bar` for the main window: keyboard accelerators on the window, and the menus
// as a popup on F10 (the desktop's key for an application's menu).
void install_menu(HostContext& host, const MenuBar& bar);

}  // namespace ferrowin
