/*
 * Checks how a desktop's button layout text is reduced to one side with an ordered list, and how
 * that side and the cloud address are written into the page's script.
 */
#include "lib/page_config.hpp"

#include <gtest/gtest.h>

namespace ferrowin {
namespace {

// A colon parts left from right. Unknown names, blanks and repeats are dropped, and the remaining
// buttons all move to the side that has close: close:maximize becomes close,maximize: on the left.
TEST(WindowButtonsLayout, FollowsTheDesktopsSideAndButtons) {
  struct Case {
    const char* layout;
    ButtonsSide side;
    const char* header;
  } cases[] = {
      {"menu:minimize,maximize,close", ButtonsSide::kRight, ":minimize,maximize,close"},
      {"appmenu:close", ButtonsSide::kRight, ":close"},
      {"close,minimize,maximize:", ButtonsSide::kLeft, "close,minimize,maximize:"},
      {"close:maximize", ButtonsSide::kLeft, "close,maximize:"},
      {"minimize:close", ButtonsSide::kRight, ":minimize,close"},
      {"icon:minimize,maximize", ButtonsSide::kRight, ":minimize,maximize"},
      {" close , spacer , minimize :", ButtonsSide::kLeft, "close,minimize:"},
      {"close,close:close", ButtonsSide::kLeft, "close:"},
      {"menu:", ButtonsSide::kNone, ":"},
      {"", ButtonsSide::kNone, ":"},
  };
  for (const auto& c : cases) {
    auto got = window_buttons_layout(c.layout);
    EXPECT_EQ(got.side, c.side) << c.layout;
    EXPECT_EQ(got.header_layout, c.header) << c.layout;
  }
}

TEST(PageConfigScript, CarriesTheAddressAndTheButtonsSide) {
  auto script = page_config_script(std::string("http://127.0.0.1:18787"), ButtonsSide::kRight);
  // The quotes carry backslashes because the JSON sits inside a JavaScript string. An unset
  // address is written as null, not left out.
  EXPECT_NE(script.find(R"(\"apiBase\":\"http://127.0.0.1:18787\")"), std::string::npos) << script;
  EXPECT_NE(script.find(R"(\"windowButtons\":\"right\")"), std::string::npos) << script;
  auto unset = page_config_script(std::nullopt, ButtonsSide::kLeft);
  EXPECT_NE(unset.find(R"(\"apiBase\":null)"), std::string::npos) << unset;
}

}  // namespace
}  // namespace ferrowin
