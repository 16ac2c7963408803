/*
 * Turns launch arguments into a mode plus leftovers, and renders the same option and variable
 * tables as terminal help and as manual page entries. Parsing looks up flags in the option table,
 * while the text functions walk the tables through the public spans. The tables are compile-time
 * constants and nothing here keeps other state, so the functions can be called in any order.
 * Printing is left to the caller, which receives finished strings.
 */
#include "lib/command_line.hpp"

#include <algorithm>
#include <array>

#include "command_help/help_text.hpp"
#include "command_help/man_page.hpp"
#include "lib/version.hpp"

namespace ferrowin {

namespace {

// An entry added here is parsed and documented at once, but its mode still needs handling where
// the launch is run. Table order is also the order in the manual page entries.
constexpr std::array kOptions = {
    OptionEntry{"--self-test", LaunchMode::kSelfTest,
                "load the embedded page, check from inside it that its assets and the native "
                "interface loaded, print one line per check, and exit with status 0 when every "
                "check passed, 1 otherwise; runs beside a running copy"},
    OptionEntry{"--automation", LaunchMode::kAutomation,
                "let WebKitWebDriver drive the window (for tests); runs beside a running copy"},
    OptionEntry{"--bench-startup", LaunchMode::kBenchStartup,
                "print the time from start to the first rendered page and exit"},
    OptionEntry{"--help", LaunchMode::kHelp, "print this summary and exit"},
    OptionEntry{"--version", LaunchMode::kVersion, "print the version and exit"},
};

// This table only documents: nothing here reads the environment. Defaults and limits are spelled
// out in words, so a change in the reading code needs the same change here; the 1500 below, for
// instance, repeats the fallback in bench_stay_ms. FERROWIN_LOCAL_CLOUD_URL has to be a string
// literal macro, because it is joined to its neighbours at compile time.
constexpr std::array kVariables = {
    VariableEntry{"FERROWIN_CLOUD_URL",
                  "the cloud service's address (default " FERROWIN_LOCAL_CLOUD_URL
                  ", the local service); plain http only for localhost, 127.0.0.1 or [::1], "
                  "https anywhere. When nothing answers at such a local address, the app "
                  "starts the ferrowin-cloud installed beside it"},
    VariableEntry{"FERROWIN_DEV",
                  "1 loads the page from the development server on http://localhost:5100/ "
                  "instead of the embedded assets"},
    VariableEntry{"FERROWIN_DEV_URL",
                  "load the page from this development server instead (an http address on this "
                  "machine); wins over FERROWIN_DEV"},
    VariableEntry{"FERROWIN_HARDWARE_ACCELERATION",
                  "never (the default) or always: whether the web view draws with the GPU"},
    VariableEntry{"FERROWIN_UPDATE_ENDPOINT",
                  "the update host, whose manifest is read from /updates/latest.json; without it "
                  "and FERROWIN_UPDATE_PUBKEY (or their build settings) no update is offered"},
    VariableEntry{"FERROWIN_UPDATE_PUBKEY",
                  "the Base64 minisign public key that release signatures must verify against"},
    VariableEntry{"FERROWIN_BENCH_STAY_MS",
                  "how long --bench-startup stays after the page loaded, in milliseconds "
                  "(default 1500), so a benchmark can sample the processes"},
    VariableEntry{"FERROWIN_TEST_POSITION",
                  "LAT,LNG: a fixed current position instead of the location service's, for "
                  "tests; only --self-test, --automation and --bench-startup honour it"},
    VariableEntry{"XDG_DATA_HOME",
                  "the folder (default ~/.local/share) that holds the database of a local "
                  "service the app starts, me.sorrelquint.ferrowin/local-cloud.sqlite, as its "
                  "systemd unit has it"},
    VariableEntry{"XDG_RUNTIME_DIR",
                  "where the running copy listens for later launches (else a private folder in "
                  "the temporary directory)"},
};

// Where the help starts at the most; longer names start theirs on the next line.
constexpr std::size_t kHelpColumn = 24;

}  // namespace

// The span views an array with static storage, so callers may keep it for the life of the process.
std::span<const OptionEntry> launch_options() { return kOptions; }
std::span<const VariableEntry> environment_variables() { return kVariables; }

// Among ordinary modes the last flag wins: "--self-test --automation" gives kAutomation. Between
// help and version the first wins, so "--version --help" gives kVersion.
LaunchOptions parse_launch(const std::vector<std::string>& args) {
  LaunchOptions options;
  for (const auto& arg : args) {
    // The whole argument must equal the flag, so "--self-test=1" is not recognised and is passed
    // through.
    auto known = std::find_if(kOptions.begin(), kOptions.end(),
                              [&](const OptionEntry& option) { return option.flag == arg; });
    if (known == kOptions.end()) {
      // Leftovers keep their order. A recognised flag never lands here, even when an earlier
      // --help makes it have no effect.
      options.passthrough.push_back(arg);
    } else if (options.mode != LaunchMode::kHelp && options.mode != LaunchMode::kVersion) {
      // Asking for help or the version answers it, whatever else is on the line.
      options.mode = known->mode;
    }
  }
  return options;
}

std::string usage_text() {
  std::string out =
      "Usage: ferrowin [ferrowin://LINK | FILE.ics]\n"
      "       ferrowin --self-test | --automation | --bench-startup\n"
      "       ferrowin --help | --version\n"
      "\n" +
      command_help::wrapped(
          "Ferrowin \u2014 the calendar that knows the way. Only one copy runs per user: a "
          "later launch hands its link to the running copy, which comes to the front, and "
          "ends with status 0.",
          0, 0) +
      "\n\nOptions:\n";
  // The lambda tells the shared table printer which field is the left-hand name, since the two
  // entry types call it differently.
  out += command_help::help_table(
      launch_options(), [](const OptionEntry& o) { return o.flag; }, kHelpColumn);
  out += "\nEnvironment:\n";
  out += command_help::help_table(
      environment_variables(), [](const VariableEntry& v) { return v.name; }, kHelpColumn);
  return out;
}

// Ends with its own newline because run() writes the text with fputs, which adds none.
std::string version_text() { return "ferrowin " + std::string(kCurrentVersion) + "\n"; }

std::string roff_options() {
  std::string out;
  for (const auto& option : launch_options()) {
    out += command_help::roff_entry(option.flag, "", option.help);
  }
  return out;
}

std::string roff_environment() {
  std::string out;
  for (const auto& variable : environment_variables()) {
    out += command_help::roff_entry(variable.name, "", variable.help);
  }
  return out;
}

}  // namespace ferrowin
