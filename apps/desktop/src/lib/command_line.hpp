#pragma once

// The host's command line and the environment it reads, each as one table:
// parse_launch, --help and the manual page's OPTIONS and ENVIRONMENT sections
// (written at build time by tools/man_page.cpp) are all made from them, so none
// of them can name an option or a variable the others lack.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/config.hpp"

namespace ferrowin {

struct OptionEntry {
  std::string_view flag;  // "--self-test"
  LaunchMode mode;
  std::string_view help;  // plain text; wrapped for --help, filled by man
};

struct VariableEntry {
  std::string_view name;
  std::string_view help;
};

std::span<const OptionEntry> launch_options();
std::span<const VariableEntry> environment_variables();

// The table's options choose the mode (--help and --version over any other);
// anything else (deep links, GTK's own options) is passed through.
LaunchOptions parse_launch(const std::vector<std::string>& args);

std::string usage_text();    // what --help prints
std::string version_text();  // what --version prints: "ferrowin 0.1.3"

// The manual page's OPTIONS and ENVIRONMENT entries, in roff.
std::string roff_options();
std::string roff_environment();

}  // namespace ferrowin
