// Which Host headers and Origins count as this service: the defence against pages
// on a DNS name rebound to the loopback address.
#include "http/host_policy.hpp"

#include <gtest/gtest.h>

#include "core/text.hpp"

namespace ferrowin::cloud {
namespace {

// The port is ignored when names are compared, but it must be well formed: "87a" and an empty port
// are refused. Names match as a whole, ignoring case and one trailing dot, so a longer name that
// merely begins with an allowed one fails. A missing Host is accepted.
TEST(HostPolicyTest, AcceptsLoopbackNamesAndConfiguredHostsOnly) {
  http::HostPolicy policy({"192.168.1.20", "calendar.lan"});
  struct Case {
    const char* host;
    bool allowed;
  } cases[] = {
      {"", true},
      {"127.0.0.1:8787", true},
      {"localhost:5100", true},
      {"LOCALHOST", true},
      {"localhost.:8787", true},
      {"[::1]:8787", true},
      {"192.168.1.20:8787", true},
      {"calendar.lan", true},
      {"rebound.example:8787", false},
      {"127.0.0.1.nip.io:8787", false},
      {"localhost.evil.example", false},
      {"127.0.0.2:8787", false},
      {"127.0.0.1:87a", false},
      {"127.0.0.1:", false},
      {"[::1", false},
      {"local host", false},
      {"localhost@evil.example", false},
  };
  for (const auto& c : cases) EXPECT_EQ(policy.allows_host(c.host), c.allowed) << c.host;
}

TEST(HostPolicyTest, OriginMustBeAnAllowedNameWithTheRequestsAuthority) {
  // No extra hosts are configured, so only the loopback names can pass.
  http::HostPolicy policy;
  struct Case {
    const char* origin;
    const char* host;
    bool same;
  } cases[] = {
      {"http://127.0.0.1:8787", "127.0.0.1:8787", true},
      {"http://localhost:5100", "localhost:5100", true},
      {"http://127.0.0.1:8787", "", true},
      {"http://127.0.0.1:9999", "127.0.0.1:8787", false},
      {"http://localhost:8787", "127.0.0.1:8787", false},
      {"https://127.0.0.1:8787", "127.0.0.1:8787", false},
      {"http://rebound.example:8787", "rebound.example:8787", false},
      {"ferrowin-app://localhost", "127.0.0.1:8787", false},
      {"null", "127.0.0.1:8787", false},
  };
  // Two loopback names still differ from each other as origins, as do two ports or schemes. The
  // rebound name fails even though its origin and host agree, because the name itself must be
  // allowed first.
  for (const auto& c : cases) {
    EXPECT_EQ(policy.same_origin(c.origin, c.host), c.same) << c.origin << " / " << c.host;
  }
}

// Covers sequences of one to four bytes, then stray, truncated and out-of-range ones.
TEST(TextTest, ValidUtf8RefusesMalformedSequences) {
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {"plain", true},
      {"caf\xC3\xA9", true},
      {"\xE6\x97\xA5\xE6\x9C\xAC", true},
      {"\xF0\x9F\x93\x85", true},
      {"\xFFx", false},
      {"\xC3", false},
      {"\xC0\x80", false},          // overlong NUL
      {"\xE0\x80\xAF", false},      // overlong slash
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xE6\x97", false},
  };
  for (const auto& c : cases) EXPECT_EQ(text::valid_utf8(c.text), c.valid) << c.text;
  // A newline is valid UTF-8, yet valid_text refuses it.
  EXPECT_FALSE(text::valid_text("a\nb"));
  // Parameters are judged after percent-decoding: %FF becomes a lone invalid byte, while %E6%97%A5
  // becomes one complete three-byte character.
  EXPECT_FALSE(text::valid_params(text::parse_query("q=%FF")));
  EXPECT_TRUE(text::valid_params(text::parse_query("q=%E6%97%A5")));
}

}  // namespace
}  // namespace ferrowin::cloud
