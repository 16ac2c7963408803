// Writes the manual page ferrowin-cloud(1) from its template at build time: the
// template's line "%OPTIONS%" becomes the entries of the option table that
// --help prints too.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/command_line.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: ferrowin_cloud_man_page TEMPLATE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "ferrowin_cloud_man_page: cannot read " << argv[1] << '\n';
    return 1;
  }
  std::ostringstream page;
  bool options = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "%OPTIONS%") {
      page << ferrowin::cloud::roff_options();
      options = true;
    } else {
      page << line << '\n';
    }
  }
  if (!options) {
    std::cerr << "ferrowin_cloud_man_page: " << argv[1] << " lacks an %OPTIONS% line\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::trunc);
  out << page.str();
  out.close();
  if (!out) {
    std::cerr << "ferrowin_cloud_man_page: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}
