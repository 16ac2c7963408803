// The --help and manual-page layout shared with ferrowin-cloud.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "command_help/help_text.hpp"
#include "command_help/man_page.hpp"

namespace ferrowin::command_help {
namespace {

struct Row {
  std::string_view name;
  std::string_view help;
};

std::string table(std::span<const Row> rows, std::size_t max_column) {
  return help_table(
      rows, [](const Row& r) { return r.name; }, max_column);
}

TEST(CommandHelpTest, HelpStandsInOneColumnWrappedToEightyColumns) {
  // The column is two spaces past the longest name; a line ends at column 80
  // at the most, and the next one starts in the column again.
  const std::array short_names = {
      Row{"-a", "one"},
      Row{"--bee", "word word word word word word word word word word word word word sixsix w"}};
  EXPECT_EQ(table(short_names, 24),
            "  -a     one\n"
            "  --bee  word word word word word word word word word word word word word sixsix\n"
            "         w\n");
  // A name past the widest column allowed puts its help on the next line.
  const std::array long_name = {Row{"-a", "one"}, Row{"FERROWIN_HARDWARE_ACCELERATION", "two"}};
  EXPECT_EQ(table(long_name, 24),
            "  -a                    one\n"
            "  FERROWIN_HARDWARE_ACCELERATION\n"
            "                        two\n");
}

TEST(CommandHelpTest, RoffEntriesAreSafeSentences) {
  EXPECT_EQ(roff_entry("--db", "PATH|URL", "a file or postgresql://..."),
            ".TP\n.BI \"\\-\\-db \" PATH|URL\nA file or postgresql://....\n");
  EXPECT_EQ(roff_entry("--help", "", "show this help"), ".TP\n.B \\-\\-help\nShow this help.\n");
  // A leading dot or quote would be read as a request; the backslash as an escape.
  EXPECT_EQ(roff_text(".x"), "\\&.x");
  EXPECT_EQ(roff_text("'x"), "\\&'x");
  EXPECT_EQ(roff_text("a\\b \u2014 c-d"), "a\\eb \\(em c\\-d");
}

}  // namespace
}  // namespace ferrowin::command_help
