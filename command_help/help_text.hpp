#pragma once

// What a program's --help prints for a table of its options or variables: each
// row's label ("--listen HOST:PORT", "FERROWIN_DEV") with its plain-text help
// beside it, wrapped to the terminal's 80 columns. Shared by ferrowin and
// ferrowin-cloud, so both lay out their help alike.

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace ferrowin::command_help {

inline constexpr std::size_t kWidth = 80;

// `text` wrapped at spaces to kWidth, its first word at `column`, every later
// line indented by `indent`.
inline std::string wrapped(std::string_view text, std::size_t indent, std::size_t column) {
  std::string out;
  bool line_start = true;
  while (!text.empty()) {
    const auto end = text.find(' ');
    const auto word = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line_start && column + 1 + word.size() > kWidth) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
      line_start = true;
    }
    if (!line_start) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    line_start = false;
  }
  return out;
}

// One "  LABEL  help" entry per row, the help in a column two spaces past the
// longest label but no further than `max_column`; the help of a label too long
// for it starts on the next line. `label(row)` names a row; `row.help` is its help.
template <typename Row, typename Label>
std::string help_table(std::span<const Row> rows, Label label, std::size_t max_column) {
  std::size_t widest = 0;
  for (const auto& row : rows) widest = std::max(widest, std::string_view(label(row)).size());
  const std::size_t column = std::min(2 + widest + 2, max_column);
  std::string out;
  for (const auto& row : rows) {
    const auto name = label(row);
    const std::string_view text(name);
    out += "  ";
    out += text;
    if (2 + text.size() + 2 > column) {
      out += '\n';
      out.append(column, ' ');
    } else {
      out.append(column - 2 - text.size(), ' ');
    }
    out += wrapped(row.help, column, column);
    out += '\n';
  }
  return out;
}

}  // namespace ferrowin::command_help
