/*
 * Tests how the notification service turns a callback-based notification centre into plain
 * results, including when the centre refuses, stays silent, drops the callback or answers too
 * late. A fake centre is told beforehand how to reply to a call, the service under test runs with
 * short time-outs, and the test compares the returned value or error text and what was posted.
 * Late answers wait on threads of the fake until the test releases them, after the service has
 * returned. The last test covers a separate check, whether the program's path belongs to an
 * installed copy.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "notifications/notification_service.hpp"

namespace ferrowin {
namespace {

using namespace std::chrono_literals;

// How the fake centre answers a call. A late answer comes only once the test lets it go,
// after the service has given up waiting, however slow the machine.
enum class Reply { kAnswer, kDrop, kNever, kLate };

// Immediate answers run on the calling thread and late ones on a thread of their own. The reply
// and value fields are plain data, to be set before the service is called.
class FakeCentre : public NotificationCentre {
 public:
  Reply authorization_reply = Reply::kAnswer;
  AuthorizationAnswer authorization = true;
  Reply settings_reply = Reply::kAnswer;
  NotificationAuthorization status = NotificationAuthorization::kAuthorized;
  Reply add_reply = Reply::kAnswer;
  std::optional<std::string> add_error;

  // Guards posted and calls. respond holds it while it gives an immediate answer, so a callback
  // that called the centre again from there would block on this non-recursive mutex.
  std::mutex mutex;
  std::vector<NotificationRequest> posted;
  int calls = 0;

  // The release must come before the joins: a late thread still waiting for the flag would
  // otherwise never end.
  ~FakeCentre() override {
    release_late();
    for (auto& t : late_) t.join();
  }

  // Lets the late answers through.
  void release_late() {
    {
      // Set under the lock, so a thread that has just found the flag false cannot miss the wake-up
      // that follows.
      std::lock_guard lock(late_mutex_);
      late_released_ = true;
    }
    late_go_.notify_all();
  }

  void request_authorization(std::function<void(AuthorizationAnswer)> done) override {
    // The callback goes in twice: wrapped with a copy of the answer for the replies that call it,
    // and bare for the reply that only stores it.
    respond(
        authorization_reply, [done, a = authorization] { done(a); }, done);
  }
  void notification_settings(std::function<void(NotificationAuthorization)> done) override {
    respond(
        settings_reply, [done, s = status] { done(s); }, done);
  }
  void add(const NotificationRequest& request,
           std::function<void(std::optional<std::string>)> done) override {
    {
      // This inner scope has to end before respond, which locks the same mutex. The request is
      // recorded whatever the reply, so posted also holds requests whose posting then fails.
      std::lock_guard lock(mutex);
      posted.push_back(request);
    }
    respond(
        add_reply, [done, e = add_error] { done(e); }, done);
  }

 private:
  // A template because the callbacks differ in type; the one passed in is called only through
  // answer.
  template <class Callback>
  void respond(Reply reply, std::function<void()> answer, Callback callback) {
    std::lock_guard lock(mutex);
    ++calls;
    switch (reply) {
      case Reply::kAnswer:
        answer();
        break;
      case Reply::kDrop:
        break;  // the callback (and its sender) dies with this frame
      case Reply::kNever:
        // The stored copy keeps the callback and all it captured alive, so the service sees
        // neither an answer nor a drop and has to run into its time-out.
        kept_.push_back(std::make_shared<Callback>(callback));
        break;
      case Reply::kLate:
        // The thread uses this, which is sound because the destructor joins it before the members
        // go away.
        late_.emplace_back([this, answer] {
          {
            std::unique_lock lock(late_mutex_);
            late_go_.wait(lock, [this] { return late_released_; });
          }
          // Called after late_mutex_ is released, so the callback runs with no lock of the fake
          // held by this thread.
          answer();
        });
        break;
    }
  }
  // A shared_ptr<void> can hold callbacks of different types and still destroy them correctly.
  std::vector<std::shared_ptr<void>> kept_;
  std::mutex late_mutex_;
  std::condition_variable late_go_;
  // Guarded by late_mutex_ and never set back, so a late answer requested after the release goes
  // straight through.
  bool late_released_ = false;
  std::vector<std::thread> late_;
};

// Short enough that the cases which must time out cost little; the immediate answers do not depend
// on it.
const NotificationTiming kFast{40ms, 40ms, 40ms};

// Wires a service to the fake. The lambdas read bundled and centre when called, so a test may
// change them after construction. They capture this, so a Fixture must stay where it was built,
// and service is declared last so that it is built after the members it uses and destroyed before
// them.
struct Fixture {
  bool bundled = true;
  int centres_taken = 0;
  std::shared_ptr<FakeCentre> centre = std::make_shared<FakeCentre>();
  NotificationService service{[this] { return bundled; },
                              [this] {
                                ++centres_taken;
                                return centre;
                              },
                              kFast};
};

TEST(NotificationServiceTest, UnbundledBuildsNeverTouchTheCentre) {
  Fixture f;
  f.bundled = false;
  EXPECT_EQ(f.service.ensure_bundled().error(), "unbundled");
  EXPECT_EQ(f.service.request_permission().error(), "unbundled");
  EXPECT_EQ(f.service.send("Leave now", "", "nudge-1").error(), "unbundled");
  // The refusal has to come before the centre is even fetched: the counter goes up as soon as the
  // service asks for one.
  EXPECT_EQ(f.centres_taken, 0);
}

TEST(NotificationServiceTest, PermissionOutcomes) {
  struct Case {
    Reply reply;
    NotificationCentre::AuthorizationAnswer answer;
    bool ok;
    const char* text;
  } cases[] = {
      {Reply::kAnswer, true, true, "granted"},
      {Reply::kAnswer, false, true, "denied"},
      {Reply::kAnswer, std::string("The operation couldn't be completed"), false, "unavailable"},
      {Reply::kNever, true, false, "timed out waiting for the permission dialog"},
      {Reply::kDrop, true, false, "timed out waiting for the permission dialog"},
      {Reply::kLate, true, false, "timed out waiting for the permission dialog"},
  };
  // A denial is a completed answer, so it is a success with the text "denied"; an error from the
  // centre becomes "unavailable" and its own text is not passed on. A dropped callback gives the
  // same text as a time-out.
  for (const auto& c : cases) {
    Fixture f;
    f.centre->authorization_reply = c.reply;
    f.centre->authorization = c.answer;
    auto answer = f.service.request_permission();
    // Released only after the request has returned, so in the kLate case the answer reaches a
    // request that was already given up.
    f.centre->release_late();
    ASSERT_EQ(answer.ok(), c.ok);
    EXPECT_EQ(c.ok ? answer.value() : answer.error(), c.text);
  }
}

TEST(NotificationServiceTest, DroppedCallbackAnswersWithoutWaitingOutTheTimeout) {
  Fixture f;
  // A time-out far longer than a loaded machine's delays: waiting it out shows as a
  // run at least that long.
  NotificationService slow{[] { return true; }, [&] { return f.centre; },
                           NotificationTiming{120s, 120s, 120s}};
  f.centre->authorization_reply = Reply::kDrop;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(slow.request_permission().error(), "timed out waiting for the permission dialog");
  // Half of the time-out set above, which leaves room for a slow machine while a full wait of 120
  // s still fails.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
}

TEST(NotificationServiceTest, SendingByAuthorizationStatus) {
  struct Case {
    NotificationAuthorization status;
    bool posted;
    const char* error;
  } cases[] = {
      {NotificationAuthorization::kAuthorized, true, nullptr},
      {NotificationAuthorization::kProvisional, true, nullptr},
      {NotificationAuthorization::kDenied, false, "denied"},
      {NotificationAuthorization::kNotDetermined, false, "unavailable"},
      {NotificationAuthorization::kEphemeral, false, "unavailable"},
  };
  // Only the authorised and provisional statuses lead to a post. Denied keeps its own error, and
  // the two remaining ones are reported as "unavailable" without anything being posted.
  for (const auto& c : cases) {
    Fixture f;
    f.centre->status = c.status;
    auto sent = f.service.send("Leave now", "Dentist at 10:00", "nudge-7");
    EXPECT_EQ(sent.ok(), c.error == nullptr);
    if (c.error) {
      EXPECT_EQ(sent.error(), c.error);
    }
    // Fatal on a mismatch, because the checks below read posted[0].
    ASSERT_EQ(f.centre->posted.size(), c.posted ? 1u : 0u);
    if (c.posted) {
      EXPECT_EQ(f.centre->posted[0].identifier, "nudge-7");
      EXPECT_EQ(f.centre->posted[0].title, "Leave now");
      EXPECT_EQ(f.centre->posted[0].body, std::optional<std::string>("Dentist at 10:00"));
    }
  }
}

TEST(NotificationServiceTest, EmptyBodyIsLeftUnset) {
  Fixture f;
  EXPECT_TRUE(f.service.send("Leave now", "", "nudge-1").ok());
  ASSERT_EQ(f.centre->posted.size(), 1u);
  // An empty body must arrive as no value, not as an empty string.
  EXPECT_FALSE(f.centre->posted[0].body.has_value());
}

TEST(NotificationServiceTest, SendingFailures) {
  struct Case {
    const char* name;
    Reply settings;
    Reply add;
    std::optional<std::string> add_error;
    const char* error;
  } cases[] = {
      {"settings never come", Reply::kNever, Reply::kAnswer, std::nullopt,
       "timed out reading notification settings"},
      {"settings callback dropped", Reply::kDrop, Reply::kAnswer, std::nullopt,
       "timed out reading notification settings"},
      {"settings come late", Reply::kLate, Reply::kAnswer, std::nullopt,
       "timed out reading notification settings"},
      {"posting refused", Reply::kAnswer, Reply::kAnswer,
       std::string("GDBus.Error:org.freedesktop.Notifications.Error: too many"),
       "notification failed: GDBus.Error:org.freedesktop.Notifications.Error: too many"},
      {"posting never completes", Reply::kAnswer, Reply::kNever, std::nullopt,
       "timed out posting the notification"},
      {"posting callback dropped", Reply::kAnswer, Reply::kDrop, std::nullopt,
       "timed out posting the notification"},
  };
  // The first three cases fail while reading the settings, the others while posting, and the error
  // text tells the two stages apart. A refusal by the centre keeps its reason behind "notification
  // failed: ".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.centre->settings_reply = c.settings;
    f.centre->add_reply = c.add;
    f.centre->add_error = c.add_error;
    auto sent = f.service.send("Leave now", "", "nudge-1");
    f.centre->release_late();
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error(), c.error);
  }
}

TEST(NotificationServiceTest, ShellFacilityServesDevelopmentBuilds) {
  Fixture f;
  // The shell calls skip the bundled check that makes send fail, so they reach the centre here
  // too.
  f.bundled = false;
  EXPECT_TRUE(f.service.shell_permission_granted());
  EXPECT_EQ(f.service.shell_request_permission(), "granted");
  EXPECT_TRUE(f.service.shell_notify("Leave now", "Dentist").ok());
  ASSERT_EQ(f.centre->posted.size(), 1u);
  EXPECT_EQ(f.centre->posted[0].body, std::optional<std::string>("Dentist"));

  f.centre->status = NotificationAuthorization::kNotDetermined;
  // The shell variant has no separate error: what request_permission reports as "unavailable"
  // comes out here as "denied".
  f.centre->authorization = std::string("no server");
  EXPECT_FALSE(f.service.shell_permission_granted());
  EXPECT_EQ(f.service.shell_request_permission(), "denied");
}

TEST(InstalledBuildTest, OnlyAnInstalledPrefixWithTheDesktopEntryCounts) {
  // Builds a file check that says yes to exactly one path, the desktop entry below the given
  // prefix. The prefix is captured by copy, as the returned function outlives the argument.
  auto exists_under = [](std::string prefix) {
    return [prefix](const std::string& path) {
      return path == prefix + "/share/applications/me.sorrelquint.ferrowin.desktop";
    };
  };
  struct Case {
    const char* exe;
    const char* prefix;
    bool installed;
  } cases[] = {
      {"/usr/local/bin/ferrowin", "/usr/local", true},
      {"/opt/ferrowin/bin/ferrowin", "/opt/ferrowin", true},
      {"/usr/local/bin/ferrowin", "/usr", false},
      {"/home/me/src/ferrowin/build/apps/desktop/ferrowin", "/home/me/src/ferrowin/build/apps",
       false},
      {"", "", false},
      {"ferrowin", "", false},
  };
  // For /usr/local/bin/ferrowin the entry must lie below /usr/local, so one below /usr does not
  // count. In the build tree case an entry does exist two levels above the program, but its
  // directory is not called bin. An empty or bare program name is refused even though the check
  // would accept /share/applications at the root.
  for (const auto& c : cases) {
    EXPECT_EQ(is_installed_build(c.exe, exists_under(c.prefix)), c.installed) << c.exe;
  }
}

}  // namespace
}  // namespace ferrowin
