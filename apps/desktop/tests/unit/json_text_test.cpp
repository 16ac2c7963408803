#include "lib/json_text.hpp"

#include <gtest/gtest.h>

namespace ferrowin {
namespace {

TEST(JsonTextTest, InvalidUtf8IsReplacedNotThrown) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x97\x93", "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x97\x93"},
      {"code=\xFF", "code=\xEF\xBF\xBD"},
      {"\xC3", "\xEF\xBF\xBD"},                                  // truncated at the end
      {"\xC3(", "\xEF\xBF\xBD("},                                // bad continuation
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong "/"
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // > U+10FFFF
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(valid_utf8(c.in), c.out) << c.in;
    // Whatever the bytes, the dump succeeds and reads back as the cleaned text.
    std::string text;
    ASSERT_NO_THROW(text = json_text(nlohmann::json(c.in)));
    EXPECT_EQ(nlohmann::json::parse(text).get<std::string>(), valid_utf8(c.in));
  }
}

}  // namespace
}  // namespace ferrowin
