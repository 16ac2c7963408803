#pragma once

// A manual page's entries for a table of options or variables, in roff, and the
// build-time writer that puts them into the page's template. Shared by
// ferrowin(1) and ferrowin-cloud(1).

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace ferrowin::command_help {

// Text made safe for one roff line: no request at its start, hyphens and
// backslashes escaped, the dash as \(em.
inline std::string roff_text(std::string_view text) {
  std::string out;
  if (text.starts_with(".") || text.starts_with("'")) out += "\\&";
  constexpr std::string_view kDash = "\u2014";
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i).starts_with(kDash)) {
      out += "\\(em";
      i += kDash.size() - 1;
    } else if (text[i] == '-') {
      out += "\\-";
    } else if (text[i] == '\\') {
      out += "\\e";
    } else {
      out += text[i];
    }
  }
  return out;
}

// One tagged paragraph: `name` in bold, then `argument` (if any) in italics,
// and `help` below as a sentence (capital first, full stop last).
inline std::string roff_entry(std::string_view name, std::string_view argument,
                              std::string_view help) {
  std::string out = ".TP\n";
  if (argument.empty()) {
    out += ".B " + roff_text(name) + "\n";
  } else {
    out += ".BI \"" + roff_text(name) + " \" " + roff_text(argument) + "\n";
  }
  std::string sentence(help);
  if (!sentence.empty() && sentence[0] >= 'a' && sentence[0] <= 'z')
    sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
  return out + roff_text(sentence + ".") + "\n";
}

// A placeholder line of a page template ("%OPTIONS%") and the roff it becomes.
struct Section {
  std::string_view placeholder;
  std::string roff;
};

// The main() of a man-page writer `tool`, run as `tool TEMPLATE OUTPUT`: copies
// the template to OUTPUT with each section's placeholder line replaced by its
// roff. Fails when the template lacks one, so no section goes missing unseen.
inline int write_man_page(int argc, char** argv, std::string_view tool,
                          std::initializer_list<Section> sections) {
  if (argc != 3) {
    std::cerr << "usage: " << tool << " TEMPLATE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << tool << ": cannot read " << argv[1] << '\n';
    return 1;
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  for (const auto& section : sections) {
    if (std::find(lines.begin(), lines.end(), section.placeholder) == lines.end()) {
      std::cerr << tool << ": " << argv[1] << " lacks the line " << section.placeholder << '\n';
      return 1;
    }
  }
  std::ofstream out(argv[2], std::ios::trunc);
  for (const auto& line : lines) {
    const auto* section = std::find_if(sections.begin(), sections.end(),
                                       [&](const Section& s) { return s.placeholder == line; });
    if (section == sections.end()) {
      out << line << '\n';
    } else {
      out << section->roff;
    }
  }
  out.close();
  if (!out) {
    std::cerr << tool << ": cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}

}  // namespace ferrowin::command_help
