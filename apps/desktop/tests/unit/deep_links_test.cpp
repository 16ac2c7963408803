/*
 * Checks how launch arguments become links for the page: what counts as a link, how start links
 * stay apart from forwarded ones, and how a calendar file turns into an import link. A DeepLinks
 * object takes the first launch's arguments in its constructor and later ones through forward,
 * which returns how many links it took. Each forward call that holds links reaches the emitter as
 * one JSON array text, kept back while no emitter is set.
 */
#include "lib/deep_links.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "lib/json_text.hpp"

namespace ferrowin {
namespace {

// The scheme is matched in either case and must open the argument, directly followed by the colon
// and by something after it. The two slashes are optional.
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
  EXPECT_EQ(links.forward({"ferrowin://auth?code=early"}), 1u);
  // A call without links returns 0 and leaves no empty array for the page, as the exact list of
  // two payloads below shows.
  EXPECT_EQ(links.forward({"--flag", "https://example.com"}), 0u);
  // The link forwarded before this point is not lost: it comes out first, in a payload of its own.
  links.set_emitter([&](std::string payload) { emitted.push_back(payload); });
  EXPECT_EQ(links.forward({"ferrowin://auth?code=x", "ferrowin://auth?code=y"}), 2u);
  EXPECT_EQ(emitted,
            (std::vector<std::string>{R"(["ferrowin://auth?code=early"])",
                                      R"(["ferrowin://auth?code=x","ferrowin://auth?code=y"])"}));
  EXPECT_TRUE(links.start_links().empty()) << "forwarded links are not start links";
}

TEST(DeepLinksTest, LinksWithInvalidUtf8AreCleanedOnBothPaths) {
  // Start links and forwarded links alike reach the page as valid JSON text.
  DeepLinks links({"ferrowin://auth?code=\xff"});
  // These three bytes are U+FFFD, the replacement character that stands in for the invalid byte.
  const std::vector<std::string> cleaned{"ferrowin://auth?code=\xEF\xBF\xBD"};
  EXPECT_EQ(links.start_links(), cleaned);
  std::vector<std::string> emitted;
  links.set_emitter([&](std::string payload) { emitted.push_back(payload); });
  // A lone C3 opens a two-byte sequence that never ends, so it too becomes a single U+FFFD.
  links.forward({"ferrowin://auth?code=\xc3"});
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(emitted[0]), nlohmann::json(cleaned));
}

// The text a calendar-file link carries, percent-decoded.
std::string decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both hex digits must lie inside the text: "%0D" has size 3, so at i = 0 the test is 2 < 3. A
    // percent sign too near the end is copied as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
      // Skips the two digits; the loop's own step passes the percent sign.
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

TEST(DeepLinksTest, CalendarFilesBecomeImportLinksWithTheirText) {
  const auto dir =
      std::filesystem::temp_directory_path() /
      ("fw-links-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
       std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())));
  std::filesystem::create_directories(dir / "sub dir");
  // Line breaks, a two-byte letter, spaces and an ampersand would each damage a link if they were
  // not encoded.
  const std::string text = "BEGIN:VCALENDAR\r\nSUMMARY:Caf\xC3\xA9 & tea\r\nEND:VCALENDAR\r\n";
  // Binary mode keeps the CRLF pairs as written, and the temporary stream closes at the end of the
  // statement, so the file is complete before it is read.
  std::ofstream(dir / "sub dir" / "Invite.ICS", std::ios::binary) << text;
  std::ofstream(dir / "notes.txt") << "not a calendar";

  struct Case {
    std::string argument, cwd;
    bool link;
  };
  const std::vector<Case> cases{
      {(dir / "sub dir" / "Invite.ICS").string(), "", true},
      {"sub dir/Invite.ICS", dir.string(), true},  // relative to the launch's folder
      {"file://" + (dir / "sub%20dir" / "Invite.ICS").string(), "", true},
      {"file://otherhost/tmp/Invite.ics", "", false},
      {(dir / "notes.txt").string(), "", false},
      {(dir / "missing.ics").string(), "", false},
      {"--invite.ics", dir.string(), false},
  };
  for (const auto& c : cases) {
    auto link = calendar_file_link(c.argument, c.cwd);
    ASSERT_EQ(link.has_value(), c.link) << c.argument;
    if (!link) continue;
    EXPECT_TRUE(is_deep_link(*link));
    // A match at position 0 means "starts with". All accepted spellings give the same name,
    // without the folder.
    EXPECT_EQ(link->rfind("ferrowin://import?name=Invite.ICS&ics=", 0), 0U) << *link;
    EXPECT_EQ(decoded(link->substr(link->find("&ics=") + 5)), text);
    // Percent-encoding keeps the link plain ASCII whatever the file holds.
    EXPECT_EQ(link->find_first_of("\r\n &"), link->find('&'));
  }
  // Handed over by a later launch: its working directory counts.
  DeepLinks links({});
  std::vector<std::string> emitted;
  links.set_emitter([&](std::string payload) { emitted.push_back(payload); });
  // Only the calendar file counts, although notes.txt exists in the same folder.
  EXPECT_EQ(links.forward({"sub dir/Invite.ICS", "notes.txt"}, dir.string()), 1U);
  ASSERT_EQ(emitted.size(), 1U);
  EXPECT_NE(emitted[0].find("ferrowin://import?name=Invite.ICS"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ferrowin
