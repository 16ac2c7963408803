/*
 * Tests which addresses may be handed to the desktop and how the outcome of a started handler is
 * judged. The address checks are pure text. The handler tests start real child processes through
 * GLib and pass their process id to the function that watches them: one that ends during the watch
 * is judged by its exit, one still running afterwards counts as having opened the address. Such a
 * survivor is reaped later by the GLib main loop, which the last test runs itself.
 */
#include "lib/opener.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace ferrowin {
namespace {

// Starts `argv` as an unreaped child, as the opener starts a handler.
pid_t start_child(std::vector<std::string> argv) {
  // The pointers lead into argv's own strings, which stay in place until this function returns;
  // the spawn call expects a null pointer at the end.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  GPid pid = 0;
  GError* error = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib would reap the child itself and its exit status would
  // be lost to the caller. G_SPAWN_SEARCH_PATH lets the tests name sh and sleep without a
  // directory.
  bool started =
      g_spawn_async(nullptr, args.data(), nullptr,
                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                    nullptr, nullptr, &pid, &error);
  EXPECT_TRUE(started) << (error ? error->message : "");
  g_clear_error(&error);
  return pid;
}

TEST(OpenerTest, OnlyWebMailAndPhoneAddressesOpen) {
  struct Case {
    const char* address;
    bool openable;
  } cases[] = {
      {"https://www.google.com/maps/search/?api=1&query=Tokyo", true},
      {"http://localhost:8787/auth/google/start", true},
      {"HTTPS://example.com", true},
      {"mailto:someone@example.com", true},
      {"tel:+81312345678", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ferrowin://auth?code=x", false},
      {"smb://server/share", false},
      {"/usr/bin/xterm", false},
      {"https:", false},
      {"https:example.com", false},
      {"http://", false},
      {"mailto:", false},
      {"https://example.com/\nrm -rf", false},
      {"", false},
      {"ht tp://example.com", false},
  };
  // The scheme is compared without regard to case. Web addresses need "//" and something after it,
  // mailto needs text after the colon, and a space or line break refuses the address.
  for (const auto& c : cases) EXPECT_EQ(is_openable_address(c.address), c.openable) << c.address;
}

TEST(OpenerTest, RefusedAddressesNeverReachAHandler) {
  auto opened = open_address("file:///etc/passwd");
  // Fatal if the address was accepted, because there is no error to read in that case.
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(),
            "refused to open file:///etc/passwd: only http, https, mailto and tel addresses may be "
            "opened");
}

TEST(OpenerTest, AHandlerThatEndsWithAFailureDidNotOpenTheAddress) {
  struct Case {
    const char* script;
    const char* error;  // nullptr: opened
  } cases[] = {
      {"exit 0", nullptr},
      {"exit 1",
       "could not open https://example.com/: stand-in.desktop ended with status 1 right after "
       "it started"},
      {"exit 255",
       "could not open https://example.com/: stand-in.desktop ended with status 255 right "
       "after it started"},
      {"kill -9 $$",
       "could not open https://example.com/: stand-in.desktop was ended by signal 9 right "
       "after it started"},
  };
  // An exit status is reported as the shell gave it, 1 or 255. In the last script $$ is the
  // shell's own process id, so it dies by signal 9 and has no exit status, which needs a different
  // message.
  for (const auto& c : cases) {
    // A watch far longer than any of these takes: each is judged by how it ended.
    auto opened = await_started_handler(start_child({"sh", "-c", c.script}), std::chrono::hours(1),
                                        "stand-in.desktop", "https://example.com/");
    if (c.error) {
      ASSERT_FALSE(opened.ok()) << c.script;
      EXPECT_EQ(opened.error(), c.error);
    } else {
      EXPECT_TRUE(opened.ok()) << c.script << ": " << opened.error();
    }
  }
}

TEST(OpenerTest, AHandlerStillRunningAfterTheWatchOpenedTheAddressAndIsReapedWhenItEnds) {
  // A browser window that stays open: it never ends by itself.
  pid_t browser = start_child({"sleep", "100000"});
  // With a watch of zero the sleeping child cannot have ended by itself, so it is taken as having
  // opened the address.
  auto opened = await_started_handler(browser, std::chrono::milliseconds(0), "stand-in.desktop",
                                      "https://example.com/");
  EXPECT_TRUE(opened.ok()) << opened.error();

  // When the user closes it later, even with a failure, the main loop reaps it.
  ASSERT_EQ(::kill(browser, SIGTERM), 0);
  // The /proc entry of an ended process remains until its parent reaps it, so the loop below stops
  // only once that has happened. Its blocking iterations are what lets GLib notice the exit and
  // run the handler for it.
  auto proc = std::filesystem::path("/proc") / std::to_string(browser);
  while (std::filesystem::exists(proc)) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace
}  // namespace ferrowin
