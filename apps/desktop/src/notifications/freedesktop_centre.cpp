/*
 * Reaches the desktop's notification server over the session bus with synchronous D-Bus calls. The
 * centre's methods all go through call_server, which waits on the calling thread and passes the
 * reply or the error text to a lambda that turns it into the caller's answer. For a tagged
 * notification, the id in the Notify reply is stored in the shared NotificationClicks. When the
 * server later signals an action, that id leads back to the tag and the handler given to watch.
 * Posting and signals can run on different threads, so the tags and the handler sit behind a
 * mutex.
 */
#include "notifications/freedesktop_centre.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "lib/executable_path.hpp"

namespace ferrowin {

namespace {

constexpr const char* kBusName = "org.freedesktop.Notifications";
constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// Sent twice with each notification: as the icon name and as the desktop-entry hint.
constexpr const char* kAppId = "me.sorrelquint.ferrowin";

// Strips the D-Bus error name that GIO puts before a remote message, so the server's own words
// remain. It edits `error` in place, and the caller still has to free it.
std::string error_text(GError* error) {
  if (!error) return "unknown error";
  if (g_dbus_error_is_remote_error(error)) g_dbus_error_strip_remote_error(error);
  return error->message;
}

// Calls `method` on the server and waits for the reply on the calling thread, at most
// `timeout`: the caller is a pool thread that waits anyway, and a reply dispatched on
// the main loop would stall behind whatever the main loop is doing. `done` receives the
// reply or the error's text; when no reply came in time it is dropped unanswered, which
// its waiter reads as a time-out.
template <class Done>
void call_server(const char* method, GVariant* parameters, std::chrono::milliseconds timeout,
                 Done done) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    // The parameters arrive as a floating reference that the call would have consumed. Without a
    // call, sinking and releasing it here is what frees them.
    if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
    done(nullptr, error_text(error));
    g_clear_error(&error);
    return;
  }
  // GDBus takes an int and reads -1 as its default time-out, so the value is held to 1 or more: 0
  // becomes 1, and 180000 stays as it is.
  const auto timeout_ms =
      static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 1, G_MAXINT));
  GVariant* reply =
      g_dbus_connection_call_sync(bus, kBusName, kObjectPath, kInterface, method, parameters,
                                  nullptr, G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, &error);
  g_object_unref(bus);
  // `done` is held by value, so returning here destroys it along with whatever it captured.
  if (!reply && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    g_clear_error(&error);
    return;
  }
  // The reply is only lent to `done`; it is released right after, so a callback must copy what it
  // wants to keep.
  done(reply, reply ? std::string() : error_text(error));
  if (reply) g_variant_unref(reply);
  g_clear_error(&error);
}

// Answers come on the calling thread before the method returns. When the service starts to wait,
// its answer has been sent or the callback is already gone.
class FreedesktopCentre final : public NotificationCentre {
 public:
  FreedesktopCentre(NotificationTiming timing, std::shared_ptr<NotificationClicks> clicks)
      : timing_(timing), clicks_(std::move(clicks)) {}

  // No dialog is shown: any reply to GetServerInformation means yes, and an error is passed on as
  // text.
  void request_authorization(std::function<void(AuthorizationAnswer)> done) override {
    call_server("GetServerInformation", nullptr, timing_.permission,
                [done = std::move(done)](GVariant* reply, const std::string& error) {
                  if (reply) {
                    done(true);
                  } else {
                    done(error);
                  }
                });
  }

  // A failed call gives kNotDetermined rather than kDenied, which NotificationService::send
  // reports as "unavailable".
  void notification_settings(std::function<void(NotificationAuthorization)> done) override {
    call_server("GetServerInformation", nullptr, timing_.settings,
                [done = std::move(done)](GVariant* reply, const std::string&) {
                  done(reply ? NotificationAuthorization::kAuthorized
                             : NotificationAuthorization::kNotDetermined);
                });
  }

  // The request's identifier is not part of the Notify call; clicks are matched by the id that the
  // server returns.
  void add(const NotificationRequest& request,
           std::function<void(std::optional<std::string>)> done) override {
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(kAppId));
    g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));
    // Actions are a flat list of key and label pairs, and the `^as` format needs the closing null
    // to find its end.
    const gchar* const no_actions[] = {nullptr};
    // A tagged notification opens what it is about when clicked: the default action.
    const gchar* const open_action[] = {"default", "Open", nullptr};
    // Without a place to remember the tag, a click could not be traced back, so no action is
    // offered.
    const bool tagged = request.tag && clicks_;
    // No sound hint: nudges are silent.
    GVariant* parameters = g_variant_new(
        "(susss^asa{sv}i)", "Ferrowin", 0u, kAppId, request.title.c_str(),
        request.body ? request.body->c_str() : "", tagged ? open_action : no_actions, &hints, -1);
    call_server("Notify", parameters, timing_.posting,
                [done = std::move(done), clicks = tagged ? clicks_ : nullptr,
                 tag = request.tag.value_or("")](GVariant* reply, const std::string& error) {
                  if (reply) {
                    // A reply of another shape still counts as posted; it just leaves no id to
                    // remember.
                    if (clicks && g_variant_is_of_type(reply, G_VARIANT_TYPE("(u)"))) {
                      guint32 id = 0;
                      g_variant_get(reply, "(u)", &id);
                      clicks->remember(id, tag);
                    }
                    done(std::nullopt);
                  } else {
                    done(error);
                  }
                });
  }

 private:
  NotificationTiming timing_;
  std::shared_ptr<NotificationClicks> clicks_;
};

// `data` is the NotificationClicks that subscribed, as a bare pointer, which is why its destructor
// unsubscribes. The action text is borrowed from `parameters` and copied for the call to invoked.
void on_action_invoked(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                       GVariant* parameters, gpointer data) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
  guint32 id = 0;
  const gchar* action = nullptr;
  g_variant_get(parameters, "(u&s)", &id, &action);
  static_cast<NotificationClicks*>(data)->invoked(id, action ? action : "");
}

}  // namespace

NotificationClicks::~NotificationClicks() {
  if (!bus_) return;
  auto* bus = static_cast<GDBusConnection*>(bus_);
  g_dbus_connection_signal_unsubscribe(bus, subscription_);
  g_object_unref(bus);
}

// If the server hands out an id again, the newer tag replaces the older one.
void NotificationClicks::remember(std::uint32_t id, std::string tag) {
  std::lock_guard lock(mutex_);
  tags_[id] = std::move(tag);
}

// A later call swaps the handler and keeps the existing subscription. If the bus could not be
// reached, bus_ stays null and the next call tries again.
void NotificationClicks::watch(std::function<void(const std::string& tag)> on_click) {
  {
    std::lock_guard lock(mutex_);
    on_click_ = std::move(on_click);
  }
  if (bus_) return;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return;
  }
  bus_ = bus;
  subscription_ = g_dbus_connection_signal_subscribe(bus, kBusName, kInterface, "ActionInvoked",
                                                     kObjectPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                     on_action_invoked, this, nullptr);
}

// With a tag stored for id 7, "default" on 7 runs the handler, while another action on 7 or
// "default" on an unknown id 8 does nothing.
void NotificationClicks::invoked(std::uint32_t id, const std::string& action) {
  std::function<void(const std::string&)> handler;
  std::string tag;
  {
    std::lock_guard lock(mutex_);
    auto found = tags_.find(id);
    if (found == tags_.end() || action != "default") return;
    tag = found->second;
    // The handler is copied under the lock and run after it is released, so it may call remember
    // or watch without deadlocking.
    handler = on_click_;
  }
  if (handler) handler(tag);
}

std::shared_ptr<NotificationCentre> make_freedesktop_centre(
    NotificationTiming timing, std::shared_ptr<NotificationClicks> clicks) {
  return std::make_shared<FreedesktopCentre>(timing, std::move(clicks));
}

// The centre and the service both take the default timing here, so their limits for each kind of
// wait agree.
std::shared_ptr<NotificationService> make_host_notification_service(
    std::shared_ptr<NotificationClicks> clicks) {
  auto centre = make_freedesktop_centre({}, std::move(clicks));
  return std::make_shared<NotificationService>(
      [] {
        return is_installed_build(executable_path(), [](const std::string& path) {
          return access(path.c_str(), R_OK) == 0;
        });
      },
      [centre] { return centre; });
}

}  // namespace ferrowin
