// The notification centre against a real session bus: a private dbus-daemon and a
// notification server of the test's own, served from a thread with its own main context.
// Nothing iterates the default main context here, as when the host's main loop is busy.
#include "notifications/freedesktop_centre.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ferrowin {
namespace {

using namespace std::chrono_literals;

// GDBus checks calls and replies against these types, so the answers built in run() must match the
// "out" arguments: four strings for GetServerInformation and one unsigned integer for Notify.
constexpr const char* kIntrospection = R"XML(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
  </interface>
</node>)XML";

// A private bus whose address is this process's session bus while it lives.
class PrivateBus {
 public:
  PrivateBus() {
    if (const char* before = std::getenv("DBUS_SESSION_BUS_ADDRESS")) before_ = before;
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
    ::close(out[0]);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  }
  ~PrivateBus() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (before_) {
      ::setenv("DBUS_SESSION_BUS_ADDRESS", before_->c_str(), 1);
    } else {
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
  }
  bool up() const { return !address_.empty(); }

 private:
  pid_t pid_ = -1;
  std::string address_;
  std::optional<std::string> before_;
};

// The notification server, answering every call after `delay`. Constructed once its
// loop runs, owning the name on the bus or having failed to. When it goes, calls it has
// not answered yet are let go of, and with them the process's connection to this bus,
// which the next test's bus would otherwise find in its place.
class Server {
 public:
  explicit Server(std::chrono::milliseconds delay) : delay_(delay) {
    auto started = started_.get_future();
    thread_ = std::thread([this] { run(); });
    started.wait();
  }
  ~Server() {
    if (loop_) g_main_loop_quit(loop_);
    thread_.join();
  }
  bool ready() const { return ready_; }
  int notifications() const { return notified_; }

 private:
  void run() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
           GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
          auto* self = static_cast<Server*>(data);
          const bool notify = g_strcmp0(method, "Notify") == 0;
          if (notify) ++self->notified_;
          auto pending = std::make_unique<Pending>(invocation, notify);
          GSource* timer = g_timeout_source_new(static_cast<guint>(self->delay_.count()));
          g_source_set_callback(
              timer,
              [](gpointer p) -> gboolean {
                auto* call = static_cast<Pending*>(p);
                g_dbus_method_invocation_return_value(
                    std::exchange(call->first, nullptr),
                    call->second ? g_variant_new("(u)", 7u)
                                 : g_variant_new("(ssss)", "test", "x", "1", "1.2"));
                return G_SOURCE_REMOVE;
              },
              pending.release(),
              [](gpointer p) {
                std::unique_ptr<Pending> call(static_cast<Pending*>(p));
                if (call->first) g_object_unref(call->first);
              });
          g_source_attach(timer, g_main_context_get_thread_default());
          self->timers_.push_back(timer);
        },
        nullptr,
        nullptr,
        {}};
    const guint registration =
        g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications",
                                          node->interfaces[0], &vtable, this, nullptr, nullptr);
    GVariant* owned = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.Notifications", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE,
        -1, nullptr, nullptr);
    if (owned) g_variant_unref(owned);
    ready_ = owned != nullptr;
    // Said from inside the running loop: a quit before it ran would be lost.
    GSource* running = g_idle_source_new();
    g_source_set_callback(
        running,
        [](gpointer self) -> gboolean {
          static_cast<Server*>(self)->started_.set_value();
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
    g_source_attach(running, context);
    g_source_unref(running);
    g_main_loop_run(loop_);
    // Lets go of the calls not answered yet (their timers' data), and of the timers.
    for (GSource* timer : timers_) {
      g_source_destroy(timer);
      g_source_unref(timer);
    }
    if (registration) g_dbus_connection_unregister_object(bus, registration);
    g_dbus_node_info_unref(node);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    g_object_unref(bus);
  }

  using Pending = std::pair<GDBusMethodInvocation*, bool>;

  std::chrono::milliseconds delay_;
  std::promise<void> started_;
  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  std::vector<GSource*> timers_;  // touched on the server's thread only
  std::atomic<bool> ready_{false};
  std::atomic<int> notified_{0};
};

// The centre and the service get the same timing, so one set of values in a test governs both.
NotificationService service(NotificationTiming timing) {
  auto centre = make_freedesktop_centre(timing);
  return NotificationService([] { return true; }, [centre] { return centre; }, timing);
}

TEST(FreedesktopCentreTest, AnswersWithoutTheMainLoop) {
  PrivateBus bus;
  ASSERT_TRUE(bus.up());
  Server server(0ms);
  ASSERT_TRUE(server.ready());
  // Waits as long as a loaded machine may need: the server answers at once.
  auto notifications = service({60s, 60s, 60s});
  EXPECT_EQ(notifications.request_permission().value(), "granted");
  auto sent = notifications.send("Leave now", "Dentist at 10:00", "nudge-1");
  EXPECT_TRUE(sent) << sent.error();
  EXPECT_EQ(server.notifications(), 1);
}

TEST(FreedesktopCentreTest, EachWaitLastsAsLongAsItsOwnTimeout) {
  PrivateBus bus;
  ASSERT_TRUE(bus.up());
  Server server(600ms);
  ASSERT_TRUE(server.ready());
  // A slow answer within the permission wait still counts, however loaded the machine
  // (the other waits are shorter than the answer takes) ...
  EXPECT_EQ(service({60s, 200ms, 200ms}).request_permission().value(), "granted");
  // ... and one past it is the time-out, not an error of the bus.
  auto late = service({200ms, 200ms, 200ms}).request_permission();
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), kPermissionTimedOut);
  auto unread = service({200ms, 200ms, 200ms}).send("t", "b", "nudge-2");
  ASSERT_FALSE(unread);
  EXPECT_EQ(unread.error(), kSettingsTimedOut);
}

}  // namespace
}  // namespace ferrowin
