// Writes the manual page ferrowin-cloud(1) from its template at build time: the
// template's line "%OPTIONS%" becomes the entries of the option table that
// --help prints too.
#include "command_help/man_page.hpp"

#include "app/command_line.hpp"

int main(int argc, char** argv) {
  return ferrowin::command_help::write_man_page(argc, argv, "ferrowin_cloud_man_page",
                                                {{"%OPTIONS%", ferrowin::cloud::roff_options()}});
}
