/*
 * Holds the service's command-line options in one constant table and turns it into two texts: the
 * --help output and the option entries of the manual page. Both walk the same rows in the same
 * order, so the two texts cannot list different options. Nothing here parses arguments.
 */
#include "app/command_line.hpp"

#include <array>

#include "command_help/help_text.hpp"
#include "command_help/man_page.hpp"

namespace ferrowin::cloud {

namespace {

// The order of the rows is the order in which readers see them. The array deduces its size, so
// adding a row needs no count changed. The defaults named in the help are plain text, so a default
// changed elsewhere must be changed here too.
constexpr std::array kOptions = {
    OptionEntry{"--listen", "HOST:PORT",
                "address to listen on (default 127.0.0.1:8787; port 0 picks one); a socket "
                "handed over by systemd socket activation wins"},
    OptionEntry{"--tls-cert", "FILE",
                "serve HTTPS with this PEM certificate chain (with --tls-key); needed to listen "
                "beyond loopback"},
    OptionEntry{"--tls-key", "FILE", "the PEM private key of --tls-cert"},
    OptionEntry{"--db", "PATH|URL",
                "SQLite database file (PATH or sqlite:PATH), or a PostgreSQL database "
                "(postgresql://...); created or migrated as needed"},
    OptionEntry{"--demo", "", "seed the demo account when the database does not have it"},
    OptionEntry{"--web-root", "DIR", "also serve the built web client from DIR"},
    OptionEntry{"--test-hooks", "", "enable the /_local/ test surface (loopback only)"},
    OptionEntry{"--allow-host", "NAME",
                "also answer requests for this host name (repeatable); loopback names and the "
                "listen address are always allowed"},
    OptionEntry{"--allow-feed-host", "NAME",
                "let calendar subscriptions fetch feeds from this host over plain http and on "
                "loopback or private addresses (repeatable)"},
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

// Where the help starts at the most; longer flags start theirs on the next line.
constexpr std::size_t kHelpColumn = 22;

// "--listen HOST:PORT": the flag and the value it takes.
std::string label(const OptionEntry& option) {
  std::string out(option.flag);
  // A switch has no value and gets no trailing space: "--demo" stays as it is, while "--db"
  // becomes "--db PATH|URL".
  if (!option.value.empty()) out += " " + std::string(option.value);
  return out;
}

}  // namespace

// The span stays valid for the whole run, because it points at a constant with static storage.
std::span<const OptionEntry> options_table() { return kOptions; }

std::string usage_text() {
  std::string out =
      "Usage: ferrowin-cloud --db PATH|URL [OPTION]...\n"
      "\n"
      "The Ferrowin cloud service: HTTP and WebSocket over one SQLite database, or over a\n"
      "PostgreSQL database that several instances share.\n"
      "\n";
  // With the column at 22, "--listen HOST:PORT" (18 characters) leaves room for its help on the
  // same line, while "--max-connections-per-peer N" (28) does not.
  return out + command_help::help_table(options_table(), label, kHelpColumn);
}

// Joins one formatted entry per row and adds no heading, so the caller has to place the result
// within its section.
std::string roff_options() {
  std::string out;
  for (const auto& option : kOptions) {
    out += command_help::roff_entry(option.flag, option.value, option.help);
  }
  return out;
}

}  // namespace ferrowin::cloud
