/*
 * Checks which launch arguments count as deep links and how they reach the page. Links of the
 * first launch are read through start_links(); forwarded ones go out as JSON arrays through an
 * emitter and are held until one is set.
 */
#include "lib/deep_links.hpp"

#include <gtest/gtest.h>

#include "lib/json_text.hpp"

namespace ferrowin {
namespace {

// The scheme has to open the argument, in either case, with something after the colon:
// ferrowin:auth counts, ferrowin: does not.
TEST(DeepLinksTest, OnlyLinksOfOurSchemeAreTaken) {
  struct Case {
    const char* argument;
    bool link;
  } cases[] = {
      {"ferrowin://auth?code=x", true},
      {"FERROWIN://auth?code=x", true},
      {"ferrowin:auth", true},
      {"ferrowin:", false},
      {"ferrowin-dev://auth", false},
      {"https://ferrowin.app/auth", false},
      {"--ferrowin://auth", false},
      {"/home/me/ferrowin://x", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_deep_link(c.argument), c.link) << c.argument;
}

TEST(DeepLinksTest, StartLinksComeFromTheFirstLaunch) {
  DeepLinks links({"--verbose", "ferrowin://auth?code=a", "notes.txt", "ferrowin://auth?code=b"});
  EXPECT_EQ(links.start_links(),
            (std::vector<std::string>{"ferrowin://auth?code=a", "ferrowin://auth?code=b"}));
  EXPECT_TRUE(DeepLinks({"--verbose"}).start_links().empty());
}

TEST(DeepLinksTest, ForwardedLinksReachThePageAndWaitForIt) {
  DeepLinks links({});
  std::vector<std::string> emitted;
  // The count is of links accepted, not emitted: no emitter is set yet.
  EXPECT_EQ(links.forward({"ferrowin://auth?code=early"}), 1u);
  EXPECT_EQ(links.forward({"--flag", "https://example.com"}), 0u);
  links.set_emitter([&](std::string payload) { emitted.push_back(payload); });
  EXPECT_EQ(links.forward({"ferrowin://auth?code=x", "ferrowin://auth?code=y"}), 2u);
  // Each forward() call that has links gives one payload, the held one first.
  EXPECT_EQ(emitted,
            (std::vector<std::string>{R"(["ferrowin://auth?code=early"])",
                                      R"(["ferrowin://auth?code=x","ferrowin://auth?code=y"])"}));
  EXPECT_TRUE(links.start_links().empty()) << "forwarded links are not start links";
}

TEST(DeepLinksTest, LinksWithInvalidUtf8AreCleanedOnBothPaths) {
  // Start links and forwarded links alike reach the page as valid JSON text.
  DeepLinks links({"ferrowin://auth?code=\xff"});
  const std::vector<std::string> cleaned{"ferrowin://auth?code=\xEF\xBF\xBD"};
  EXPECT_EQ(links.start_links(), cleaned);
  std::vector<std::string> emitted;
  links.set_emitter([&](std::string payload) { emitted.push_back(payload); });
  // \xc3 opens a two-byte sequence that never finishes. Like \xff above, it becomes U+FFFD, so
  // both paths give the same text.
  links.forward({"ferrowin://auth?code=\xc3"});
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(emitted[0]), nlohmann::json(cleaned));
}

}  // namespace
}  // namespace ferrowin
