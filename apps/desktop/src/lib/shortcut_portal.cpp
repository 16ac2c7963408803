/*
 * Obtains a system-wide shortcut from the desktop portal through a chain of asynchronous D-Bus
 * calls. bind() connects to the session bus and probes the interface; the reply leads to creating
 * a session, and that request's Response leads to listening for activations and binding the
 * shortcut. The second Response, or the first failure on the way, ends in finish(), which reports
 * the outcome once. All progress lives in a shared State that pending calls reference weakly,
 * while signal subscriptions hold a raw pointer to it. Destroying the portal therefore runs
 * close(), which silences the callbacks, removes the subscriptions and closes the session.
 */
#include "lib/shortcut_portal.hpp"

#include <gio/gio.h>

#include <atomic>
#include <string_view>
#include <utility>

#include "lib/gobject_ptr.hpp"

namespace ferrowin {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
constexpr const char* kSessionInterface = "org.freedesktop.portal.Session";
// The portal answers a method at once with a request path; the answer proper
// comes later as that request's Response, after whatever the user is asked.
constexpr int kCallTimeoutMs = 10'000;

// A remote error yields its D-Bus error name, a colon and the message; a local one, such as a
// timeout, yields the message alone. Stripping removes the prefix GDBus puts in the message, so
// the name does not appear twice. The error is changed in place but still belongs to the caller.
std::string dbus_error_text(GError* error) {
  if (!error) return "unknown error";
  gchar* remote = g_dbus_error_get_remote_error(error);
  std::string text = remote ? std::string(remote) : std::string();
  g_free(remote);
  g_dbus_error_strip_remote_error(error);
  std::string message = error->message ? error->message : "";
  return text.empty() ? message : text + ": " + message;
}

// Tokens only need to be unique among this connection's requests.
std::string next_token(std::string_view kind) {
  // One counter serves every kind and every portal object in the process. In a fresh process the
  // first bind uses ferrowin_session_request1, ferrowin_session2 and ferrowin_bind_request3.
  static std::atomic<unsigned> counter{0};
  return "ferrowin_" + std::string(kind) + std::to_string(++counter);
}

class DesktopShortcutPortal final : public ShortcutPortal {
 public:
  DesktopShortcutPortal() : state_(std::make_shared<State>()) {}
  // Closing is explicit because a reply being handled may hold its own reference and keep State
  // alive past this destructor.
  ~DesktopShortcutPortal() override { state_->close(); }

  void bind(const PortalBinding& binding, std::function<void(Status)> bound,
            std::function<void()> activated) override {
    state_->binding = binding;
    state_->bound = std::move(bound);
    state_->activated = std::move(activated);
    GError* error = nullptr;
    // Connecting blocks the caller, and a failure is reported through bound before bind() returns.
    // Later outcomes arrive from the main loop.
    state_->connection.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!state_->connection) {
      state_->finish(fail("no session bus: " + dbus_error_text(error)));
      g_clear_error(&error);
      return;
    }
    state_->cancellable.reset(g_cancellable_new());
    const char* unique = g_dbus_connection_get_unique_name(state_->connection.get());
    // The portal builds request and session paths from this name, so it must be known before the
    // first path is computed.
    state_->sender = portal_sender_part(unique ? unique : "");
    state_->ask_version();
  }

 private:
  struct State : std::enable_shared_from_this<State> {
    PortalBinding binding;
    std::function<void(Status)> bound;
    std::function<void()> activated;
    GObjectPtr<GDBusConnection> connection;
    GObjectPtr<GCancellable> cancellable;
    std::string sender;
    // Empty until CreateSession has succeeded. It also selects the error wording in call() and
    // tells close() whether there is a session to end.
    std::string session;
    guint response_subscription = 0;
    guint activated_subscription = 0;
    // Handler for the one request in flight; the first Response consumes it.
    std::function<void(guint32, GVariant*)> on_response;

    using Step = void (State::*)(GVariant* reply);

    // Async calls hold the state weakly: once the portal is gone, a late
    // reply finds nothing to act on.
    void call(const char* interface, const char* method, GVariant* parameters, Step step,
              const char* path = kPortalPath) {
      // The pair travels through C as a plain pointer. GIO runs the callback once for each call,
      // cancelled ones included, and the callback takes ownership back, so the pair is freed on
      // every path.
      auto weak = std::make_unique<std::pair<std::weak_ptr<State>, Step>>(weak_from_this(), step);
      g_dbus_connection_call(
          connection.get(), kPortalName, path, interface, method, parameters, nullptr,
          G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable.get(),
          +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::pair<std::weak_ptr<State>, Step>> held(
                static_cast<std::pair<std::weak_ptr<State>, Step>*>(data));
            GError* error = nullptr;
            GVariant* reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            // The lock also keeps State alive while the step or the report runs, even if the
            // report destroys the portal.
            auto self = held->first.lock();
            if (self && reply) {
              (self.get()->*held->second)(reply);
            } else if (self && !g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
              // No session yet means that the version probe or CreateSession failed, which is read
              // as a desktop without this portal. A cancelled call stays silent because close()
              // caused it.
              self->finish(fail(self->session.empty()
                                    ? "the desktop offers no global-shortcut portal (" +
                                          dbus_error_text(error) + ")"
                                    : "the desktop's portal failed: " + dbus_error_text(error)));
            }
            if (reply) g_variant_unref(reply);
            g_clear_error(&error);
          },
          weak.release());
    }

    void finish(Status status) {
      // Only the first outcome is reported; a later one finds bound empty.
      if (!bound) return;
      // The callback moves to a local first, and no member is touched after it runs, so it may
      // destroy the portal.
      auto report = std::move(bound);
      bound = nullptr;
      report(status);
    }

    void ask_version() {
      // The version value is never read. A reply of any kind shows that the interface exists and
      // moves on to create_session(), while an error ends the attempt.
      call("org.freedesktop.DBus.Properties", "Get",
           g_variant_new("(ss)", kShortcutsInterface, "version"), &State::create_session);
    }

    // Listens for the Response of the request `token` names before the call
    // that makes it, so a quick answer cannot be missed.
    void await_response(const std::string& token, std::function<void(guint32, GVariant*)> next) {
      // Requests run one after another, so the previous request's subscription is finished with
      // and its slot can be reused.
      if (response_subscription) {
        g_dbus_connection_signal_unsubscribe(connection.get(), response_subscription);
      }
      on_response = std::move(next);
      // This must match the path the portal derives from handle_token. Sender 1_42 and token
      // ferrowin_session_request1 give
      // /org/freedesktop/portal/desktop/request/1_42/ferrowin_session_request1.
      const std::string path = std::string(kPortalPath) + "/request/" + sender + "/" + token;
      response_subscription = g_dbus_connection_signal_subscribe(
          connection.get(), kPortalName, kRequestInterface, "Response", path.c_str(), nullptr,
          G_DBUS_SIGNAL_FLAGS_NONE,
          +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
              GVariant* parameters, gpointer data) {
            // A raw pointer is enough here because close() unsubscribes before State goes away.
            auto* self = static_cast<State*>(data);
            // g_variant_get() requires a matching type, so a signal of another shape is dropped
            // first.
            if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
            guint32 code = 0;
            GVariant* results = nullptr;
            g_variant_get(parameters, "(u@a{sv})", &code, &results);
            // The session handler calls bind_shortcut(), which stores a new on_response. Running
            // from a local keeps the executing closure alive, and clearing the member beforehand
            // leaves the new handler in place.
            auto next = std::move(self->on_response);
            self->on_response = nullptr;
            if (next) next(code, results);
            g_variant_unref(results);
          },
          this, nullptr);
    }

    void create_session(GVariant*) {
      const std::string request = next_token("session_request");
      const std::string session_token = next_token("session");
      await_response(request, [this, session_token](guint32 code, GVariant* results) {
        if (code != 0) {
          finish(fail("the desktop refused a shortcut session (response " + std::to_string(code) +
                      ")"));
          return;
        }
        const gchar* handle = nullptr;
        // The handle is accepted as a string or as an object path. Either way it points into
        // results, so it is copied into session before results is released.
        if (!g_variant_lookup(results, "session_handle", "&s", &handle) &&
            !g_variant_lookup(results, "session_handle", "&o", &handle)) {
          handle = nullptr;
        }
        // Without a handle the path follows from our own token, for example
        // /org/freedesktop/portal/desktop/session/1_42/ferrowin_session2.
        session =
            handle ? handle : std::string(kPortalPath) + "/session/" + sender + "/" + session_token;
        // Listening starts before the bind request, so a press right after the grant is not
        // missed.
        listen_activated();
        bind_shortcut();
      });
      GVariantBuilder options;
      g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
      // The same token that await_response() built its path from; with another one the Response
      // would go unheard.
      g_variant_builder_add(&options, "{sv}", "handle_token",
                            g_variant_new_string(request.c_str()));
      g_variant_builder_add(&options, "{sv}", "session_handle_token",
                            g_variant_new_string(session_token.c_str()));
      call(kShortcutsInterface, "CreateSession", g_variant_new("(a{sv})", &options),
           &State::request_made);
    }

    // The request path the portal answers with; the Response subscription
    // already covers it.
    void request_made(GVariant*) {}

    void listen_activated() {
      activated_subscription = g_dbus_connection_signal_subscribe(
          // The session is an object path, which a bus's arg0 match never
          // matches; the callback compares it.
          connection.get(), kPortalName, kShortcutsInterface, "Activated", kPortalPath, nullptr,
          G_DBUS_SIGNAL_FLAGS_NONE,
          +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
              GVariant* parameters, gpointer data) {
            auto* self = static_cast<State*>(data);
            if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
            const gchar* session_path = nullptr;
            const gchar* id = nullptr;
            // The strings are borrowed from parameters and valid only during this callback; the
            // timestamp and options are skipped.
            g_variant_get(parameters, "(&o&sta{sv})", &session_path, &id, nullptr, nullptr);
            // The subscription does not filter by session, so activations of other sessions or
            // identifiers are discarded here.
            if (self->session != session_path || self->binding.id != id) return;
            if (self->activated) self->activated();
          },
          this, nullptr);
    }

    void bind_shortcut() {
      const std::string request = next_token("bind_request");
      // Code 0 is success and 1 gets its own wording; any other value is put in the message, so 2
      // reads "(response 2)".
      await_response(request, [this](guint32 code, GVariant*) {
        if (code == 0) {
          finish(succeed());
        } else {
          finish(fail(code == 1 ? "the desktop did not grant the shortcut"
                                : "the desktop could not bind the shortcut (response " +
                                      std::to_string(code) + ")"));
        }
      });
      GVariantBuilder properties;
      g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&properties, "{sv}", "description",
                            g_variant_new_string(binding.description.c_str()));
      // Only a preference: the desktop may assign other keys, and activations are matched by
      // identifier, not by trigger.
      g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                            g_variant_new_string(binding.preferred_trigger.c_str()));
      GVariantBuilder shortcuts;
      g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
      // Adding a builder to another value also ends and clears it, so properties needs no cleanup
      // of its own.
      g_variant_builder_add(&shortcuts, "(sa{sv})", binding.id.c_str(), &properties);
      GVariantBuilder options;
      g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&options, "{sv}", "handle_token",
                            g_variant_new_string(request.c_str()));
      call(kShortcutsInterface, "BindShortcuts",
           g_variant_new("(oa(sa{sv})sa{sv})", session.c_str(), &shortcuts, "", &options),
           &State::request_made);
    }

    void close() {
      // The callbacks go first, so nothing below can reach the owner, who is already destroying
      // the portal.
      bound = nullptr;
      activated = nullptr;
      if (cancellable) g_cancellable_cancel(cancellable.get());
      // There is no connection if bind() was never called or found no session bus.
      if (!connection) return;
      if (response_subscription) {
        g_dbus_connection_signal_unsubscribe(connection.get(), response_subscription);
      }
      if (activated_subscription) {
        g_dbus_connection_signal_unsubscribe(connection.get(), activated_subscription);
      }
      response_subscription = activated_subscription = 0;
      if (!session.empty()) {
        // The desktop drops the binding with the session; nobody waits for the answer.
        g_dbus_connection_call(connection.get(), kPortalName, session.c_str(), kSessionInterface,
                               "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                               nullptr, nullptr, nullptr);
        // The call above only queues its message. Flushing waits until it is written, so Close
        // still goes out when the process exits right afterwards.
        g_dbus_connection_flush_sync(connection.get(), nullptr, nullptr);
      }
    }
  };

  std::shared_ptr<State> state_;
};

}  // namespace

// For example, :1.42 becomes 1_42; a name without the leading colon keeps its first character.
std::string portal_sender_part(const std::string& unique_name) {
  std::string part = unique_name.starts_with(':') ? unique_name.substr(1) : unique_name;
  for (char& c : part) {
    if (c == '.') c = '_';
  }
  return part;
}

std::unique_ptr<ShortcutPortal> make_desktop_shortcut_portal() {
  return std::make_unique<DesktopShortcutPortal>();
}

}  // namespace ferrowin
