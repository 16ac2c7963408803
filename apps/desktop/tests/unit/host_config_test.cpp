/*
 * Checks the decisions the host takes at start-up and the texts it exchanges with the page.
 * Settings flow from a fake environment through build_configuration, which yields either a
 * configuration or an error message, with the development and cloud addresses also tested directly
 * through their own checks. The remaining tests cover launch flags, the parsing of command
 * messages under depth and size limits, the escaping of text put into scripts, and the self-test
 * report. The environment is a global map shared by the fixture's tests and emptied before each
 * one.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "lib/bridge.hpp"
#include "lib/command_line.hpp"
#include "lib/config.hpp"
#include "lib/self_test.hpp"

namespace ferrowin {
namespace {

AssetRecord kIndexOnly[] = {{"/index.html", 0, 0, 0, "text/html"}};
// C++ has no arrays of length zero, so a table without content still needs one byte here.
const unsigned char kNoBytes[1] = {0};

std::map<std::string, std::string> g_env;
// Passed to build_configuration as the way to read variables. A name missing from the map gives
// nullopt, which differs from a variable set to an empty text.
std::optional<std::string> fake_env(const char* name) {
  auto it = g_env.find(name);
  if (it == g_env.end()) return std::nullopt;
  return it->second;
}

class Configuration : public ::testing::Test {
 protected:
  // The map outlives each fixture object, so without this a variable set by one test would leak
  // into the next.
  void SetUp() override { g_env.clear(); }
  AssetTable table{kIndexOnly, kNoBytes};
};

TEST_F(Configuration, DefaultsServeTheEmbeddedPageWithoutAcceleration) {
  auto result = build_configuration(table, fake_env);
  // The assertion ends the test on a refusal, since the lines below dereference the configuration.
  ASSERT_TRUE(result.config) << result.error.message;
  EXPECT_EQ(result.config->start_url(), "ferrowin-app://localhost/");
  EXPECT_EQ(result.config->acceleration, HardwareAcceleration::kNever);
  const auto& window = result.config->main_window();
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.title, "Ferrowin");
  EXPECT_EQ(window.width, 1280);
  EXPECT_EQ(window.height, 840);
  EXPECT_EQ(window.min_width, 800);
  EXPECT_EQ(window.min_height, 560);
  EXPECT_EQ(result.config->identity.identifier, "me.sorrelquint.ferrowin");
  EXPECT_EQ(result.config->identity.version, "0.1.3");
}

TEST_F(Configuration, DevelopmentModeLoadsTheLocalDevServer) {
  g_env["FERROWIN_DEV"] = "1";
  EXPECT_EQ(build_configuration(table, fake_env).config->start_url(), "http://localhost:5100/");
  // FERROWIN_DEV is still set here, so this shows that an explicit address wins over the default
  // one. The missing final slash is added.
  g_env["FERROWIN_DEV_URL"] = "http://127.0.0.1:5173";
  EXPECT_EQ(build_configuration(table, fake_env).config->start_url(), "http://127.0.0.1:5173/");
}

TEST_F(Configuration, RefusesARemoteDevelopmentPage) {
  // Set without FERROWIN_DEV: the address alone is enough to be checked, and a remote host stops
  // the start even over https.
  g_env["FERROWIN_DEV_URL"] = "https://example.com/";
  auto result = build_configuration(table, fake_env);
  EXPECT_FALSE(result.config);
  EXPECT_NE(result.error.message.find("FERROWIN_DEV_URL"), std::string::npos);
}

TEST_F(Configuration, AccelerationIsASetting) {
  g_env["FERROWIN_HARDWARE_ACCELERATION"] = "always";
  EXPECT_EQ(build_configuration(table, fake_env).config->acceleration,
            HardwareAcceleration::kAlways);
  // An unknown word is an error; it does not fall back to the default kNever.
  g_env["FERROWIN_HARDWARE_ACCELERATION"] = "sometimes";
  EXPECT_FALSE(build_configuration(table, fake_env).config);
}

TEST_F(Configuration, TableWithoutIndexIsAnError) {
  AssetRecord other[] = {{"/app.js", 0, 0, 0, "text/javascript"}};
  auto result = build_configuration(AssetTable(other, kNoBytes), fake_env);
  EXPECT_FALSE(result.config);
  EXPECT_FALSE(result.error.message.empty());
}

// The host must be a loopback name as a whole. Finding "localhost" at the start of a longer host,
// before an @ or in the query is not enough. An accepted address gains a slash if it has no path,
// and otherwise keeps its path and query.
TEST(DevUrl, OnlyLoopbackHttp) {
  struct Case {
    const char* url;
    const char* expected;  // nullptr: refused
  } cases[] = {
      {"http://localhost:5100", "http://localhost:5100/"},
      {"http://localhost:5100/app?x", "http://localhost:5100/app?x"},
      {"https://127.0.0.1/", "https://127.0.0.1/"},
      {"http://[::1]:5100/", "http://[::1]:5100/"},
      {"http://localhost.evil.com/", nullptr},
      {"http://localhost@evil.com/", nullptr},
      {"http://evil.com/?localhost", nullptr},
      {"file:///etc/passwd", nullptr},
      {"ferrowin-app://localhost/", nullptr},
      {"localhost:5100", nullptr},
      {"http://[::1", nullptr},
  };
  for (const auto& c : cases) {
    auto got = checked_dev_url(c.url);
    // Comparing optionals lets a wrongly refused address show up as a failed check instead of an
    // access to an empty value.
    if (c.expected) {
      EXPECT_EQ(got, std::optional<std::string>(c.expected)) << c.url;
    } else {
      EXPECT_FALSE(got) << c.url;
    }
  }
}

// Unlike the development address, an accepted cloud address loses its final slash, so ".../base/"
// becomes ".../base". User data, a query or a fragment is refused even over https, and a colon
// after the host must be followed by a port made of digits only.
TEST(CloudUrl, HttpOnlyOnThisMachineHttpsAnywhere) {
  struct Case {
    const char* url;
    const char* expected;  // nullptr: refused
  } cases[] = {
      {"http://127.0.0.1:18787", "http://127.0.0.1:18787"},
      {"http://localhost:8787/", "http://localhost:8787"},
      {"http://[::1]:8787", "http://[::1]:8787"},
      {"https://cloud.example.com/base/", "https://cloud.example.com/base"},
      {"http://cloud.example.com", nullptr},
      {"http://127.0.0.1.evil.com:80", nullptr},
      {"http://localhost@evil.com", nullptr},
      {"https://user:pw@cloud.example.com", nullptr},
      {"http://127.0.0.1:", nullptr},
      {"http://127.0.0.1:80x", nullptr},
      {"https://cloud.example.com/?x=1", nullptr},
      {"https://cloud.example.com/#top", nullptr},
      {"https://", nullptr},
      {"ws://127.0.0.1:8787", nullptr},
      {"127.0.0.1:8787", nullptr},
  };
  for (const auto& c : cases) {
    auto got = checked_cloud_url(c.url);
    if (c.expected) {
      EXPECT_EQ(got, std::optional<std::string>(c.expected)) << c.url;
    } else {
      EXPECT_FALSE(got) << c.url;
    }
  }
}

TEST_F(Configuration, CloudUrlComesFromTheEnvironmentAndABadOneStopsTheStart) {
  // An unset variable is no error: the configuration exists and simply has no cloud address.
  EXPECT_FALSE(build_configuration(table, fake_env).config->cloud_url);
  g_env["FERROWIN_CLOUD_URL"] = "http://127.0.0.1:18787/";
  EXPECT_EQ(build_configuration(table, fake_env).config->cloud_url, "http://127.0.0.1:18787");
  // An address on the local network is not this machine, so plain http is refused and the whole
  // configuration fails with it.
  g_env["FERROWIN_CLOUD_URL"] = "http://192.168.1.5:8787";
  auto refused = build_configuration(table, fake_env);
  EXPECT_FALSE(refused.config);
  EXPECT_NE(refused.error.message.find("FERROWIN_CLOUD_URL"), std::string::npos);
}

TEST(LaunchOptions, ModesAreExplicitFlagsAndEverythingElsePassesThrough) {
  EXPECT_EQ(parse_launch({}).mode, LaunchMode::kNormal);
  auto normal = parse_launch({"ferrowin://auth?code=x"});
  EXPECT_EQ(normal.mode, LaunchMode::kNormal);
  EXPECT_EQ(normal.passthrough, std::vector<std::string>{"ferrowin://auth?code=x"});
  EXPECT_EQ(parse_launch({"--self-test"}).mode, LaunchMode::kSelfTest);
  EXPECT_EQ(parse_launch({"--automation"}).mode, LaunchMode::kAutomation);
  EXPECT_EQ(parse_launch({"--bench-startup"}).mode, LaunchMode::kBenchStartup);
  // Flags match as whole words, so a longer word that begins with one leaves the mode normal.
  EXPECT_EQ(parse_launch({"--self-testing"}).mode, LaunchMode::kNormal);
  // Help and the version are answered whatever else the line holds.
  EXPECT_EQ(parse_launch({"--automation", "--help", "--self-test"}).mode, LaunchMode::kHelp);
  EXPECT_EQ(parse_launch({"ferrowin://auth?code=x", "--version"}).mode, LaunchMode::kVersion);
}

TEST(Invocation, ReadsNameAndArguments) {
  std::string error;
  auto inv = parse_invocation(R"({"cmd":"send_native_notification","args":{"title":"T"}})", &error);
  ASSERT_TRUE(inv) << error;
  EXPECT_EQ(inv->name, "send_native_notification");
  EXPECT_EQ(inv->args_json, R"({"title":"T"})");
  // Missing and null arguments both become an empty object.
  EXPECT_EQ(parse_invocation(R"({"cmd":"x"})", &error)->args_json, "{}");
  EXPECT_EQ(parse_invocation(R"({"cmd":"x","args":null})", &error)->args_json, "{}");
  // Arguments that are not an object pass through; the command decides.
  EXPECT_EQ(parse_invocation(R"({"cmd":"x","args":[1]})", &error)->args_json, "[1]");
  // The result is JSON text, so a string argument keeps its quotes.
  EXPECT_EQ(parse_invocation(R"({"cmd":"x","args":"y"})", &error)->args_json, R"("y")");
  // The explicit length 3 is needed because building the string from the pointer alone would stop
  // at the NUL. The name must keep all three characters.
  EXPECT_EQ(parse_invocation(R"({"cmd":"a\u0000b"})", &error)->name, std::string("a\0b", 3));
}

// Wraps the inner text in depth pairs of square brackets: nested(2, "x") gives [[x]].
std::string nested(std::size_t depth, std::string_view inner = "") {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

// The message's own braces count as one level. With a limit of 128, 127 arrays inside them reach
// exactly 128 and pass, while 128 arrays make 129 and are refused. In the size case the text alone
// fills the limit, so the characters around it push the message over.
TEST(Invocation, BoundsDepthAndSizeBeforeParsing) {
  struct Case {
    std::string message;
    std::string error;  // empty: accepted
  } cases[] = {
      {R"({"cmd":"x","args":)" + nested(kMaxMessageDepth - 1) + "}", ""},
      {R"({"cmd":"x","args":)" + nested(kMaxMessageDepth) + "}",
       "invalid command message: nested deeper than 128 levels"},
      // The overflow that crashed the page's process: far deeper than any stack.
      {R"({"cmd":"x","args":)" + nested(60000) + "}",
       "invalid command message: nested deeper than 128 levels"},
      // Brackets inside texts are not nesting.
      {R"({"cmd":"x","args":{"t":")" + std::string(5000, '[') + R"(\"[["}})", ""},
      {R"({"cmd":"x","args":{"t":")" + std::string(kMaxMessageBytes, 'a') + R"("}})",
       "invalid command message: larger than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    std::string error;
    auto inv = parse_invocation(c.message, &error);
    // Only the first 80 characters are printed on failure, as some messages are up to a megabyte
    // long.
    EXPECT_EQ(inv.has_value(), c.error.empty()) << c.message.substr(0, 80);
    EXPECT_EQ(error, c.error) << c.message.substr(0, 80);
  }
}

TEST(Invocation, RefusalTextsKeepEveryByte) {
  EXPECT_EQ(channel_error_text("Command x not found"), "Command x not found");
  // The length 21 counts the NUL: 8 characters up to the "a", then "a", NUL and "b", then 10 more.
  // The NUL comes out as a backslash and a zero.
  EXPECT_EQ(channel_error_text(std::string("Command a\0b not found", 21)),
            R"(Command a\0b not found)");
  // Backslashes already in the text are doubled, so a written backslash and zero cannot be
  // confused with an escaped NUL.
  EXPECT_EQ(channel_error_text(R"(a\0b\)"), R"(a\\0b\\)");
}

// A message must be a JSON object whose cmd is a string; anything else gives no invocation and a
// non-empty error.
TEST(Invocation, RejectsMalformedMessages) {
  for (const char* message : {"", "not json", "[]", R"({"args":{}})", R"({"cmd":5})"}) {
    std::string error;
    EXPECT_FALSE(parse_invocation(message, &error)) << message;
    EXPECT_FALSE(error.empty()) << message;
  }
}

TEST(ScriptText, StringLiteralsCannotBreakOut) {
  EXPECT_EQ(js_string_literal("plain"), "\"plain\"");
  EXPECT_EQ(js_string_literal("a\"b\\c\n</script>"), R"("a\"b\\c\n</script>")");
  // U+2028 and U+2029 end a line in JavaScript, and older engines reject them raw inside a string
  // literal, so they are written as escapes.
  EXPECT_EQ(js_string_literal("\xE2\x80\xA8x\xE2\x80\xA9"), R"("\u2028x\u2029")");
  // The event name is escaped as well: its quote and bracket must stay inside the literal instead
  // of ending the call.
  const std::string script = emit_script("deep-link\"); alert(1); (\"", "[\"ferrowin://auth\"]");
  EXPECT_NE(script.find(R"("deep-link\"); alert(1); (\"")"), std::string::npos) << script;
}

TEST(SelfTestReport, OneLinePerCheckAndPassesOnlyWhenAllPass) {
  // A detail follows in brackets after a passed check and behind a colon after a failed one;
  // without a detail the line ends at the name.
  auto good = self_test_report(R"([{"name":"a","ok":true,"detail":"x"},{"name":"b","ok":true}])");
  EXPECT_TRUE(good.passed);
  EXPECT_EQ(good.text, "ok: a (x)\nok: b\n");
  auto bad = self_test_report(R"([{"name":"a","ok":true},{"name":"b","ok":false,"detail":"y"}])");
  EXPECT_FALSE(bad.passed);
  EXPECT_EQ(bad.text, "ok: a\nFAIL: b: y\n");
  // Text that is not a JSON report counts as a failed run, and so does an empty list, in which
  // nothing was checked.
  EXPECT_FALSE(self_test_report("script failed: boom").passed);
  EXPECT_FALSE(self_test_report("[]").passed);
}

}  // namespace
}  // namespace ferrowin
