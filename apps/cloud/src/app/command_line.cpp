#include "app/command_line.hpp"

#include <algorithm>
#include <array>

namespace ferrowin::cloud {

namespace {

constexpr std::array kOptions = {
    OptionEntry{"--listen", "HOST:PORT",
                "address to listen on (default 127.0.0.1:8787; port 0 picks one); a socket "
                "handed over by systemd socket activation wins"},
    OptionEntry{"--db", "PATH|URL",
                "SQLite database file (PATH or sqlite:PATH), or a PostgreSQL database "
                "(postgresql://...); created or migrated as needed"},
    OptionEntry{"--demo", "", "seed the demo account when the database does not have it"},
    OptionEntry{"--web-root", "DIR", "also serve the built web client from DIR"},
    OptionEntry{"--test-hooks", "", "enable the /_local/ test surface (loopback only)"},
    OptionEntry{"--allow-host", "NAME",
                "also answer requests for this host name (repeatable); loopback names and the "
                "listen address are always allowed"},
    OptionEntry{"--session-days", "N",
                "sign-in sessions end N days after their last use (default 90)"},
    OptionEntry{"--max-connections", "N",
                "open connections at most (default: from the descriptor limit)"},
    OptionEntry{"--max-connections-per-peer", "N",
                "open connections from one address at most (default: half of --max-connections)"},
    OptionEntry{"--read-threads", "N",
                "threads answering reads side by side (default: one per core, 2 to 8); changes "
                "are committed on one more thread"},
    OptionEntry{"--reply-cache-mb", "N",
                "memory for event listings kept for repeated requests (default 64; 0 keeps none)"},
    OptionEntry{"--help", "", "show this help"},
};

constexpr std::size_t kWidth = 80;
// Longer flags start their help on the next line.
constexpr std::size_t kHelpColumn = 22;

// `text` wrapped to kWidth from `column` on, later lines indented to kHelpColumn.
std::string wrapped(std::string_view text, std::size_t column) {
  std::string out;
  bool line_start = true;
  while (!text.empty()) {
    const auto end = text.find(' ');
    const auto word = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line_start && column + 1 + word.size() > kWidth) {
      out += '\n';
      out.append(kHelpColumn, ' ');
      column = kHelpColumn;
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

// A help text as the manual page's sentence: capital first, full stop last.
std::string sentence(std::string_view help) {
  std::string out(help);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z')
    out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out + ".";
}

std::string roff_text(std::string_view text) {
  std::string out;
  if (text.starts_with(".") || text.starts_with("'")) out += "\\&";
  for (const char c : text) {
    if (c == '-') {
      out += "\\-";
    } else if (c == '\\') {
      out += "\\e";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::span<const OptionEntry> options_table() { return kOptions; }

std::string usage_text() {
  std::string out =
      "Usage: ferrowin-cloud --db PATH|URL [OPTION]...\n"
      "\n"
      "The Ferrowin cloud service: HTTP and WebSocket over one SQLite database, or over a\n"
      "PostgreSQL database that several instances share.\n"
      "\n";
  for (const auto& option : kOptions) {
    std::string label = "  " + std::string(option.flag);
    if (!option.value.empty()) label += " " + std::string(option.value);
    if (label.size() + 2 > kHelpColumn) {
      out += label + "\n" + std::string(kHelpColumn, ' ');
    } else {
      out += label + std::string(kHelpColumn - label.size(), ' ');
    }
    out += wrapped(option.help, kHelpColumn) + "\n";
  }
  return out;
}

std::string roff_options() {
  std::string out;
  for (const auto& option : kOptions) {
    out += ".TP\n";
    if (option.value.empty()) {
      out += ".B " + roff_text(option.flag) + "\n";
    } else {
      out += ".BI \"" + roff_text(option.flag) + " \" " + roff_text(option.value) + "\n";
    }
    out += roff_text(sentence(option.help)) + "\n";
  }
  return out;
}

}  // namespace ferrowin::cloud
