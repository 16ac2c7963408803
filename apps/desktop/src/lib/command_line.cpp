#include "lib/command_line.hpp"

#include <algorithm>
#include <array>

#include "lib/version.hpp"

namespace ferrowin {

namespace {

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

constexpr std::size_t kWidth = 80;
// Longer names start their help on the next line.
constexpr std::size_t kHelpColumn = 24;

// `text` wrapped to kWidth, every line but the first indented by `indent`.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t first_column) {
  std::string out;
  std::size_t column = first_column;
  bool line_start = true;
  while (!text.empty()) {
    auto end = text.find(' ');
    auto word = text.substr(0, end);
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

// One "  NAME  help" entry per row, the help in a column of its own.
template <typename Row, typename Name>
std::string table_text(std::span<const Row> rows, Name name) {
  std::size_t widest = 0;
  for (const auto& row : rows) widest = std::max(widest, name(row).size());
  const std::size_t column = std::min(2 + widest + 2, kHelpColumn);
  std::string out;
  for (const auto& row : rows) {
    auto label = name(row);
    out += "  ";
    out += label;
    if (2 + label.size() + 2 > column) {
      out += '\n';
      out.append(column, ' ');
    } else {
      out.append(column - 2 - label.size(), ' ');
    }
    out += wrapped(row.help, column, column);
    out += '\n';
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

}  // namespace

std::span<const OptionEntry> launch_options() { return kOptions; }
std::span<const VariableEntry> environment_variables() { return kVariables; }

LaunchOptions parse_launch(const std::vector<std::string>& args) {
  LaunchOptions options;
  for (const auto& arg : args) {
    auto known = std::find_if(kOptions.begin(), kOptions.end(),
                              [&](const OptionEntry& option) { return option.flag == arg; });
    if (known == kOptions.end()) {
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
      "Usage: ferrowin [ferrowin://LINK]\n"
      "       ferrowin --self-test | --automation | --bench-startup\n"
      "       ferrowin --help | --version\n"
      "\n" +
      wrapped(
          "Ferrowin \u2014 the calendar that knows the way. Only one copy runs per user: a "
          "later launch hands its link to the running copy, which comes to the front, and "
          "ends with status 0.",
          0, 0) +
      "\n\nOptions:\n";
  out += table_text(launch_options(), [](const OptionEntry& o) { return o.flag; });
  out += "\nEnvironment:\n";
  out += table_text(environment_variables(), [](const VariableEntry& v) { return v.name; });
  return out;
}

std::string version_text() { return "ferrowin " + std::string(kCurrentVersion) + "\n"; }

std::string roff_text(std::string_view text) {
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

std::string roff_options() {
  std::string out;
  for (const auto& option : launch_options()) {
    out += ".TP\n.B " + roff_text(option.flag) + "\n" + roff_text(sentence(option.help)) + "\n";
  }
  return out;
}

std::string roff_environment() {
  std::string out;
  for (const auto& variable : environment_variables()) {
    out += ".TP\n.B " + roff_text(variable.name) + "\n" + roff_text(sentence(variable.help)) + "\n";
  }
  return out;
}

}  // namespace ferrowin
