#pragma once

// System-wide shortcuts where the desktop grants them rather than the client
// grabbing keys: the desktop portal's GlobalShortcuts interface on the session
// bus, which is how a Wayland client gets one. The portal sits behind this
// small interface so the binding logic can be tested with a fake.

#include <functional>
#include <memory>
#include <string>

#include "lib/commands_outcome.hpp"

namespace ferrowin {

struct PortalBinding {
  std::string id;                 // stable within the application
  std::string description;        // shown by the desktop's shortcut settings
  std::string preferred_trigger;  // e.g. "LOGO+SHIFT+k"; the desktop may choose another
};

class ShortcutPortal {
 public:
  virtual ~ShortcutPortal() = default;
  // Asks the desktop to bind `binding`. `bound` is called once on the main
  // thread, with success or why the desktop did not bind it; `activated` on
  // each press of the bound shortcut for as long as this object lives.
  virtual void bind(const PortalBinding& binding, std::function<void(Status)> bound,
                    std::function<void()> activated) = 0;
};

// The portal of the session bus (org.freedesktop.portal.Desktop). Creating it
// contacts nothing; bind() does.
std::unique_ptr<ShortcutPortal> make_desktop_shortcut_portal();

// Unique names of the bus become request and session paths as the portal
// documents: the leading ':' dropped, every '.' made '_'.
std::string portal_sender_part(const std::string& unique_name);

}  // namespace ferrowin
