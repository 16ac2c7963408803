#pragma once

// The system-wide shortcut that summons the main window: Super + Shift + K.

#include <functional>
#include <memory>
#include <string>

#include "lib/commands_outcome.hpp"
#include "lib/shortcut_portal.hpp"

namespace ferrowin {

enum Modifier : unsigned {
  kModShift = 1u << 0,
  kModControl = 1u << 1,
  kModAlt = 1u << 2,
  kModSuper = 1u << 3,
};

struct Shortcut {
  unsigned modifiers = 0;
  std::string key;  // physical key, e.g. "KeyK"
  bool operator==(const Shortcut&) const = default;
  // Identifies the combination; equal shortcuts have equal identifiers.
  std::size_t id() const;
};

enum class KeyState { kPressed, kReleased };

inline const Shortcut kGlobalShortcut{kModShift | kModSuper, "KeyK"};

// "<Super><Shift>k" for the desktop's key grabber; empty for a key it cannot name.
std::string accelerator_text(const Shortcut& shortcut);

// Runs `show_main` for a press of the global shortcut; releases and other shortcuts do
// nothing. Returns whether it ran.
bool handle_shortcut(const Shortcut& shortcut, KeyState state,
                     const std::function<void()>& show_main);

inline constexpr const char* kShortcutUnavailable =
    "global shortcut unavailable (owned by another Ferrowin build?): ";

// The same combination in the desktop portal's trigger notation ("LOGO+SHIFT+k");
// empty for a key it cannot name.
std::string portal_trigger_text(const Shortcut& shortcut);

// What the desktop's shortcut settings list the binding as.
inline constexpr const char* kShortcutDescription = "Show Ferrowin and open its command palette";
inline constexpr const char* kShortcutId = "show-palette";

// A registered system-wide shortcut; unregistered when destroyed.
class GlobalShortcut {
 public:
  virtual ~GlobalShortcut() = default;
};

// Grabs `shortcut` on an X11 display; the handler receives presses on the main thread.
Outcome<std::unique_ptr<GlobalShortcut>> register_global_shortcut(
    const Shortcut& shortcut, std::function<void(const Shortcut&, KeyState)> handler);

// Asks `portal` for `shortcut` (Wayland, where clients cannot grab keys). The
// desktop answers later, once: `granted` when it binds it, else `unavailable`
// with the reason. Each activation reaches `handler` as a press of `shortcut`,
// until the returned object is destroyed.
std::unique_ptr<GlobalShortcut> bind_portal_shortcut(
    std::unique_ptr<ShortcutPortal> portal, const Shortcut& shortcut,
    std::function<void(const Shortcut&, KeyState)> handler,
    std::function<void(const std::string&)> unavailable, std::function<void()> granted = {});

// Whether GTK runs on a Wayland display.
bool on_wayland_display();

}  // namespace ferrowin
