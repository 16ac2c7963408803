/*
 * Drives HostCommandRouter from a command name and JSON arguments to the reply, with a real
 * TaskRuntime and NotificationService but a fake centre and position source. Fixture wires these
 * together, and its invoke dispatches one command and blocks until the reply guard is answered.
 * Tests change the outcome by replacing `poll`, shutting the runtime down or adding operations
 * before they dispatch.
 */
#include "lib/commands.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <regex>
#include <stdexcept>

namespace ferrowin {
namespace {

using namespace std::chrono_literals;

// On success `text` is JSON, so strings carry their quotes; on failure it is the bare error text.
struct Answer {
  bool ok = false;
  std::string text;
};

// A hang guard, not a speed limit: every wait here ends on an event long before it.
constexpr auto kPatience = 60s;

// A reply whose answer can be awaited by the test.
struct AwaitedReply {
  // Shared with the guard's callback, which may outlive this struct. It must be declared before
  // `future`, whose initialiser uses it.
  std::shared_ptr<std::promise<Answer>> promise = std::make_shared<std::promise<Answer>>();
  std::future<Answer> future = promise->get_future();
  // Meant for one guard per reply, because a promise throws when it is set a second time.
  ReplyGuard guard() {
    auto p = promise;
    return ReplyGuard([p](bool ok, std::string text) { p->set_value({ok, std::move(text)}); });
  }
  // Can be called once, since taking the result empties the future.
  Answer get() {
    EXPECT_EQ(future.wait_for(kPatience), std::future_status::ready);
    return future.get();
  }
};

// Grants everything and answers inside the call itself, so no test waits on a notification
// time-out. Posted requests are kept for inspection.
class GrantingCentre : public NotificationCentre {
 public:
  void request_authorization(std::function<void(AuthorizationAnswer)> done) override { done(true); }
  void notification_settings(std::function<void(NotificationAuthorization)> done) override {
    done(NotificationAuthorization::kAuthorized);
  }
  void add(const NotificationRequest& request,
           std::function<void(std::optional<std::string>)> done) override {
    // Posting happens on the runtime's side. Tests read `posted` after the reply has arrived, when
    // the write is done.
    std::lock_guard lock(mutex);
    posted.push_back(request);
    done(std::nullopt);
  }
  std::mutex mutex;
  std::vector<NotificationRequest> posted;
};

// The members are initialised in order, and the router comes last because it copies `runtime`. Its
// callbacks capture `this`, so a fixture has to stay where it was built.
struct Fixture {
  std::shared_ptr<TaskRuntime> runtime = std::make_shared<TaskRuntime>(2);
  std::shared_ptr<GrantingCentre> centre = std::make_shared<GrantingCentre>();
  std::atomic<int> polls{0};
  // The router calls this through a lambda that looks it up each time, so a test can assign a new
  // function after the router exists.
  std::function<Outcome<Position>()> poll = [this]() -> Outcome<Position> {
    ++polls;
    return Position{35.68, 139.76};
  };
  // The bundle check always passes, and the clock stands still at 42 ns, which makes every
  // notification identifier "nudge-42".
  HostCommandRouter router{
      runtime,
      CommandServices{
          [this] { return poll(); },
          std::make_shared<NotificationService>([] { return true; }, [this] { return centre; }),
          [] { return std::chrono::system_clock::time_point(std::chrono::nanoseconds(42)); },
      }};

  // Blocks until the answer arrives, so a test that needs two commands in flight must dispatch
  // them itself.
  Answer invoke(const std::string& name, const std::string& args = "{}") {
    AwaitedReply reply;
    router.dispatch(name, args, reply.guard());
    return reply.get();
  }
};

TEST(DispatchTest, ServesTheThreeCommands) {
  Fixture f;
  auto position = f.invoke("get_current_position");
  EXPECT_TRUE(position.ok);
  EXPECT_EQ(position.text, R"({"lat":35.68,"lng":139.76})");

  auto sent = f.invoke("send_native_notification", R"({"title":"Leave now","body":"Dentist"})");
  EXPECT_TRUE(sent.ok);
  // A command with nothing to return answers with JSON null, not with an empty text.
  EXPECT_EQ(sent.text, "null");
  ASSERT_EQ(f.centre->posted.size(), 1u);
  EXPECT_EQ(f.centre->posted[0].identifier, "nudge-42");
  EXPECT_EQ(f.centre->posted[0].title, "Leave now");
  EXPECT_EQ(f.centre->posted[0].body, std::optional<std::string>("Dentist"));

  auto permission = f.invoke("request_notification_permission");
  EXPECT_TRUE(permission.ok);
  EXPECT_EQ(permission.text, "\"granted\"");
}

// The stray "lat":1 would show in the answer if arguments leaked into the result.
TEST(DispatchTest, PositionIgnoresArguments) {
  Fixture f;
  auto position = f.invoke("get_current_position", R"({"accuracy":"high","lat":1})");
  EXPECT_TRUE(position.ok);
  EXPECT_EQ(position.text, R"({"lat":35.68,"lng":139.76})");
}

// An empty body is a valid argument that leaves the notification's body unset; leaving the key out
// is an error instead.
TEST(DispatchTest, EmptyBodyPostsTitleOnly) {
  Fixture f;
  EXPECT_TRUE(f.invoke("send_native_notification", R"({"title":"Leave now","body":""})").ok);
  ASSERT_EQ(f.centre->posted.size(), 1u);
  EXPECT_EQ(f.centre->posted[0].body, std::nullopt);
}

// The near misses differ in case, in a trailing space or in a shortened name, so they show that
// names are matched exactly.
TEST(DispatchTest, RefusesEveryOtherNameWithTheExactText) {
  const char* names[] = {"Get_Current_Position",
                         "GET_CURRENT_POSITION",
                         "get_current_position ",
                         "Send_Native_Notification",
                         "request_notification_Permission",
                         "get_position",
                         "",
                         "plugin:global-shortcut|register",
                         "plugin:window-state|save_window_state"};
  for (const char* name : names) {
    Fixture f;
    auto refused = f.invoke(name);
    EXPECT_FALSE(refused.ok) << name;
    // The name is echoed untouched, so the empty one gives "Command  not found" with two spaces.
    EXPECT_EQ(refused.text, std::string("Command ") + name + " not found");
    // The counter shows that a refused name never reached the position source.
    EXPECT_EQ(f.polls, 0);
  }
}

// The title is checked before the body, so "{}" complains about the title. A null counts as a
// wrong type, not as a missing key.
TEST(DispatchTest, ArgumentErrorsUseTheShellsTextAndPostNothing) {
  struct Case {
    const char* args;
    const char* error;
  } cases[] = {
      {R"({"title":"Leave now"})",
       "invalid args `body` for command `send_native_notification`: command "
       "send_native_notification missing required key body"},
      {R"({"body":"x"})",
       "invalid args `title` for command `send_native_notification`: command "
       "send_native_notification missing required key title"},
      {"{}",
       "invalid args `title` for command `send_native_notification`: command "
       "send_native_notification missing required key title"},
      {R"({"title":"a","body":5})",
       "invalid args `body` for command `send_native_notification`: invalid type: integer `5`, "
       "expected a string"},
      {R"({"title":null,"body":"x"})",
       "invalid args `title` for command `send_native_notification`: invalid type: null, "
       "expected a string"},
      {R"({"title":["a"],"body":"x"})",
       "invalid args `title` for command `send_native_notification`: invalid type: sequence, "
       "expected a string"},
      {R"({"title":"a","body":{"text":"x"}})",
       "invalid args `body` for command `send_native_notification`: invalid type: map, "
       "expected a string"},
  };
  for (const auto& c : cases) {
    Fixture f;
    auto refused = f.invoke("send_native_notification", c.args);
    EXPECT_FALSE(refused.ok) << c.args;
    EXPECT_EQ(refused.text, c.error);
    EXPECT_TRUE(f.centre->posted.empty());
  }
}

// The text must arrive bare, with no prefix naming the command or the task.
TEST(DispatchTest, ServiceErrorsPassThroughUnchanged) {
  Fixture f;
  f.poll = [] { return Outcome<Position>(fail("denied")); };
  auto refused = f.invoke("get_current_position");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.text, "denied");
}

// An exception inside the task still has to produce a reply, or the caller would wait forever.
TEST(DispatchTest, APanickingTaskAnswersWithItsNumberAndMessage) {
  Fixture f;
  f.poll = []() -> Outcome<Position> { throw std::runtime_error("lost the manager"); };
  auto refused = f.invoke("get_current_position");
  EXPECT_FALSE(refused.ok);
  // The task number is not fixed, so a pattern stands in for it; regex_match still requires the
  // whole text to fit.
  EXPECT_TRUE(std::regex_match(refused.text, std::regex("task [0-9]+ panicked with message "
                                                        "lost the manager")))
      << refused.text;
}

TEST(DispatchTest, ACancelledTaskSaysSo) {
  Fixture f;
  // Shut down before dispatching, so the command can no longer run and its reply has to come from
  // the cancellation.
  f.runtime->shutdown();
  auto refused = f.invoke("request_notification_permission");
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(std::regex_match(refused.text, std::regex("task [0-9]+ was cancelled")))
      << refused.text;
}

TEST(DispatchTest, CommandsRunConcurrently) {
  // Two position requests that each wait for the other prove neither serialises them.
  Fixture f;
  std::promise<void> first_in, second_in;
  auto first_future = first_in.get_future().share();
  auto second_future = second_in.get_future().share();
  std::atomic<int> calls{0};
  f.poll = [&]() -> Outcome<Position> {
    // The atomic increment gives the first caller 0 and the second 1, so each announces itself on
    // its own promise and waits for the other's. If commands ran one after another, the first
    // would run out of patience and answer "serialised".
    if (calls++ == 0) {
      first_in.set_value();
      if (second_future.wait_for(kPatience) != std::future_status::ready) return fail("serialised");
    } else {
      second_in.set_value();
      if (first_future.wait_for(kPatience) != std::future_status::ready) return fail("serialised");
    }
    return Position{1, 2};
  };
  // Both are dispatched before either answer is awaited; using invoke would finish the first
  // before the second began.
  AwaitedReply a, b;
  f.router.dispatch("get_current_position", "{}", a.guard());
  f.router.dispatch("get_current_position", "{}", b.guard());
  EXPECT_TRUE(a.get().ok);
  EXPECT_TRUE(b.get().ok);
}

TEST(DispatchTest, AddedOperationsAreServedAndOthersStillRefused) {
  Fixture f;
  f.router.add("plugin:opener|open_url", [](const nlohmann::json& args, ReplyGuard reply) {
    // The handler must resolve with JSON text, and dump adds the quotes expected below.
    reply.resolve(nlohmann::json(args.value("url", "")).dump());
  });
  auto opened = f.invoke("plugin:opener|open_url", R"({"url":"https://example.com"})");
  EXPECT_TRUE(opened.ok);
  EXPECT_EQ(opened.text, "\"https://example.com\"");
  // A name sharing the plugin prefix stays refused: adding an operation opens that one name only.
  EXPECT_EQ(f.invoke("plugin:opener|open_path").text, "Command plugin:opener|open_path not found");
}

// The number is the instant's nanosecond count, with times before the epoch held at zero: -5 gives
// "nudge-0".
TEST(NudgeIdentifierTest, NanosecondsSinceTheEpoch) {
  using std::chrono::system_clock;
  struct Case {
    system_clock::time_point at;
    const char* id;
  } cases[] = {
      {system_clock::time_point(std::chrono::nanoseconds(0)), "nudge-0"},
      {system_clock::time_point(std::chrono::nanoseconds(1)), "nudge-1"},
      {system_clock::time_point(std::chrono::nanoseconds(1765778400123456789LL)),
       "nudge-1765778400123456789"},
      {system_clock::time_point(std::chrono::nanoseconds(-5)), "nudge-0"},
  };
  for (const auto& c : cases) EXPECT_EQ(nudge_identifier(c.at), c.id);
  auto now = system_clock::now();
  // The same instant must give the same identifier, so nothing random or counted may enter it.
  EXPECT_EQ(nudge_identifier(now), nudge_identifier(now));
}

}  // namespace
}  // namespace ferrowin
