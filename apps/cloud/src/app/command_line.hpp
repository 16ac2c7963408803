#pragma once

// The service's options as one table: --help and the OPTIONS section of the
// manual page ferrowin-cloud(1) (written at build time by tools/man_page.cpp)
// are both made from it. A new option is one row here and its branch in main's
// parsing loop.

#include <span>
#include <string>
#include <string_view>

namespace ferrowin::cloud {

struct OptionEntry {
  std::string_view flag;   // "--listen"
  std::string_view value;  // "HOST:PORT", or empty for a switch
  std::string_view help;   // plain text; wrapped for --help, filled by man
};

std::span<const OptionEntry> options_table();

std::string usage_text();    // what --help prints
std::string roff_options();  // the manual page's OPTIONS entries

}  // namespace ferrowin::cloud
