/*
 * Checks the path matcher on its own, then a rule's life from JSON through its countdown to
 * removal. No server is involved: the rule list is called directly, in the order requests would
 * arrive.
 */
#include "testing/faults.hpp"

#include <gtest/gtest.h>

namespace ferrowin::cloud::testing {
namespace {

// The cases pair each pattern with near misses: a star may match nothing or span slashes, while a
// pattern without one must cover the whole path.
TEST(Faults, GlobPatterns) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"/api/events*", "/api/events", true},
      {"/api/events*", "/api/events/ev_1/rsvp", true},
      {"/api/events/*/rsvp", "/api/events/x/rsvp", true},
      {"/api/events/*/rsvp", "/api/events/x", false},
      {"/api/me", "/api/me", true},
      {"/api/me", "/api/mex", false},
      {"*", "/anything", true},
      {"/a*b*c", "/axxbyyc", true},
      {"/a*b*c", "/axxbyy", false},
  };
  for (const auto& [pattern, path, expected] : cases) {
    EXPECT_EQ(glob_match(pattern, path), expected) << pattern << " vs " << path;
  }
}

TEST(Faults, RulesCountDownAndMatchTheMethod) {
  FaultRules rules;
  auto rule = FaultRules::parse({{"method", "patch"},
                                 {"path", "/api/events/*"},
                                 {"status", 500},
                                 {"error", "boom"},
                                 {"times", 2}});
  ASSERT_TRUE(rule.ok());
  rules.add(rule.value());
  // A request with another method must not use up a count, so both uses remain for the PATCH calls
  // below.
  EXPECT_FALSE(rules.take("GET", "/api/events/x"));
  EXPECT_EQ(rules.take("PATCH", "/api/events/x")->error, "boom");
  EXPECT_TRUE(rules.take("PATCH", "/api/events/y"));
  EXPECT_FALSE(rules.take("PATCH", "/api/events/z"));
  // Each body breaks one requirement: no effect given, a status below 400, no path, zero uses, a
  // negative delay.
  for (const auto& bad :
       {nlohmann::json{{"path", "/x"}}, nlohmann::json{{"path", "/x"}, {"status", 200}},
        nlohmann::json{{"status", 500}},
        nlohmann::json{{"path", "/x"}, {"status", 500}, {"times", 0}},
        nlohmann::json{{"path", "/x"}, {"delayMs", -5}}}) {
    EXPECT_FALSE(FaultRules::parse(bad).ok()) << bad.dump();
  }
}

}  // namespace
}  // namespace ferrowin::cloud::testing
