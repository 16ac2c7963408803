/*
 * Turns a key combination into the text that each of two shortcut backends expects and registers
 * it with one of them: the keybinder library on X11, or the desktop portal. Both routes report a
 * press by calling the handler with the shortcut and kPressed, and handle_shortcut() narrows such
 * a press down to the one global shortcut. The object either route returns owns the registration,
 * so destroying it ends delivery. A key without a text form stops both routes before anything is
 * grabbed or requested.
 */
#include "lib/shortcut.hpp"

#include <gdk/gdk.h>
#include <keybinder.h>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <cctype>

namespace ferrowin {

// Unsigned arithmetic wraps, so a large hash cannot overflow into undefined behaviour. Different
// combinations may still collide, so equal identifiers alone do not prove equal shortcuts.
std::size_t Shortcut::id() const { return std::hash<std::string>{}(key)*31u + modifiers; }

std::string accelerator_text(const Shortcut& shortcut) {
  std::string key;
  // KeyK gives k and Digit7 gives 7; a name of another shape, such as F5, gives the empty string
  // that callers treat as failure.
  if (shortcut.key.size() == 4 && shortcut.key.starts_with("Key") &&
      std::isalpha(static_cast<unsigned char>(shortcut.key[3]))) {
    key = static_cast<char>(std::tolower(static_cast<unsigned char>(shortcut.key[3])));
  } else if (shortcut.key.size() == 6 && shortcut.key.starts_with("Digit")) {
    key = shortcut.key.substr(5);
  } else {
    return {};
  }
  std::string text;
  if (shortcut.modifiers & kModSuper) text += "<Super>";
  if (shortcut.modifiers & kModControl) text += "<Control>";
  if (shortcut.modifiers & kModAlt) text += "<Alt>";
  if (shortcut.modifiers & kModShift) text += "<Shift>";
  return text + key;
}

std::string portal_trigger_text(const Shortcut& shortcut) {
  // The key is the last character of the grabber's text, already lower case.
  const std::string grabber = accelerator_text(shortcut);
  if (grabber.empty()) return {};
  std::string text;
  if (shortcut.modifiers & kModControl) text += "CTRL+";
  if (shortcut.modifiers & kModAlt) text += "ALT+";
  if (shortcut.modifiers & kModShift) text += "SHIFT+";
  if (shortcut.modifiers & kModSuper) text += "LOGO+";
  // With <Super><Shift>k the last '>' is at index 13, so the key starts at 14. Without modifiers
  // rfind() returns npos, and npos + 1 wraps to 0, which keeps the whole text.
  return text + grabber.substr(grabber.rfind('>') + 1);
}

bool on_wayland_display() {
#ifdef GDK_WINDOWING_WAYLAND
  // There is no default display until GDK has opened one; that case counts as not Wayland.
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_WAYLAND_DISPLAY(display);
#else
  return false;
#endif
}

bool handle_shortcut(const Shortcut& shortcut, KeyState state,
                     const std::function<void()>& show_main) {
  if (state != KeyState::kPressed) return false;
  if (!(shortcut == kGlobalShortcut) || shortcut.id() != kGlobalShortcut.id()) return false;
  show_main();
  return true;
}

namespace {

// The grabber is given a raw pointer to this object, so the object must keep its address for as
// long as it is bound.
class KeybinderShortcut final : public GlobalShortcut {
 public:
  KeybinderShortcut(Shortcut shortcut, std::string accelerator,
                    std::function<void(const Shortcut&, KeyState)> handler)
      : shortcut_(std::move(shortcut)),
        accelerator_(std::move(accelerator)),
        handler_(std::move(handler)) {}
  ~KeybinderShortcut() override {
    // Unbinding goes by accelerator text, not by handler, so it is skipped when this object never
    // got the grab.
    if (bound_) keybinder_unbind_all(accelerator_.c_str());
  }

  bool bind() {
    // The grabber logs its own warning on failure; ours is the one diagnostic line.
    guint quiet = g_log_set_handler(
        nullptr, G_LOG_LEVEL_WARNING, [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {},
        nullptr);
    bound_ = keybinder_bind(accelerator_.c_str(), &on_key, this);
    // The silent handler applies to the whole process, so it goes as soon as the attempt is over
    // and later warnings are printed again.
    g_log_remove_handler(nullptr, quiet);
    return bound_;
  }

 private:
  // The grabber reports presses only.
  static void on_key(const char*, void* data) {
    auto* self = static_cast<KeybinderShortcut*>(data);
    self->handler_(self->shortcut_, KeyState::kPressed);
  }

  Shortcut shortcut_;
  std::string accelerator_;
  std::function<void(const Shortcut&, KeyState)> handler_;
  bool bound_ = false;
};

// Holds the portal's session; the desktop drops the binding when it closes.
class PortalShortcut final : public GlobalShortcut {
 public:
  explicit PortalShortcut(std::unique_ptr<ShortcutPortal> portal) : portal_(std::move(portal)) {}
  ShortcutPortal& portal() { return *portal_; }

 private:
  std::unique_ptr<ShortcutPortal> portal_;
};

}  // namespace

std::unique_ptr<GlobalShortcut> bind_portal_shortcut(
    std::unique_ptr<ShortcutPortal> portal, const Shortcut& shortcut,
    std::function<void(const Shortcut&, KeyState)> handler,
    std::function<void(const std::string&)> unavailable, std::function<void()> granted) {
  auto trigger = portal_trigger_text(shortcut);
  if (trigger.empty()) {
    // This report comes before the function returns. It is made without a check, so unavailable
    // must be callable, while granted may be empty.
    unavailable("no key name for " + shortcut.key);
    return nullptr;
  }
  auto held = std::make_unique<PortalShortcut>(std::move(portal));
  // A portal may report failure from inside bind(), so the caller can receive a non-null object
  // after unavailable has already run. The shortcut is captured by copy because activations arrive
  // long after the reference has ended.
  held->portal().bind(
      PortalBinding{kShortcutId, kShortcutDescription, trigger},
      [unavailable = std::move(unavailable), granted = std::move(granted)](Outcome<Unit> bound) {
        if (!bound) {
          unavailable(bound.error());
        } else if (granted) {
          granted();
        }
      },
      // The portal reports activations, not key states: each is one press.
      [shortcut, handler = std::move(handler)] { handler(shortcut, KeyState::kPressed); });
  return held;
}

Outcome<std::unique_ptr<GlobalShortcut>> register_global_shortcut(
    const Shortcut& shortcut, std::function<void(const Shortcut&, KeyState)> handler) {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  // This comes before keybinder_init(), which works on the X11 display.
  if (!display || !GDK_IS_X11_DISPLAY(display)) {
    return fail("system-wide shortcuts need an X11 display");
  }
#else
  return fail("system-wide shortcuts need an X11 display");
#endif
  auto accelerator = accelerator_text(shortcut);
  if (accelerator.empty()) return fail("no key name for " + shortcut.key);
  keybinder_init();
  // Without this the grab succeeds but presses never reach the handler.
  keybinder_set_use_cooked_accelerators(FALSE);
  auto registered = std::make_unique<KeybinderShortcut>(shortcut, accelerator, std::move(handler));
  // On failure the object is destroyed with bound_ still false, so nothing is unbound.
  if (!registered->bind()) {
    return fail("could not grab " + accelerator + ": another program holds it");
  }
  return std::unique_ptr<GlobalShortcut>(std::move(registered));
}

}  // namespace ferrowin
