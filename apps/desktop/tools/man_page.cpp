// Writes the manual page ferrowin(1) from its template at build time: the
// template's lines "%OPTIONS%" and "%ENVIRONMENT%" become the entries of the
// option and environment tables that --help prints too.
#include "command_help/man_page.hpp"

#include "lib/command_line.hpp"

int main(int argc, char** argv) {
  return ferrowin::command_help::write_man_page(
      argc, argv, "ferrowin_man_page",
      {{"%OPTIONS%", ferrowin::roff_options()}, {"%ENVIRONMENT%", ferrowin::roff_environment()}});
}
