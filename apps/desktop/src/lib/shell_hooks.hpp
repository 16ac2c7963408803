#pragma once

// Where the host's facilities plug into the shell. `run` asks make_shell_hooks()
// once and calls each hook at its point of the start-up sequence; an empty hook
// is skipped.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/command_router.hpp"

namespace ferrowin {

struct LaunchInfo {
  std::vector<std::string> args;  // command-line arguments without the program name
  std::string working_directory;
  // True for --self-test, --automation and --bench-startup: launches that
  // must run on their own, beside a running instance.
  bool diagnostic = false;
};

struct ShellHooks {
  // Before GTK starts. Returning a status ends the launch with it at once
  // (a second instance that handed over); std::nullopt goes on.
  std::function<std::optional<int>(const LaunchInfo&)> before_start;

  // Once the main loop is ready, before the window exists. Empty or nullptr
  // means every command is refused (RefusingRouter).
  std::function<std::unique_ptr<CommandRouter>(HostContext&)> make_router;

  // After the main window and its page exist, before the loop delivers events.
  std::function<void(HostContext&)> setup;

  // Scripts injected into every page load after the API object and before the
  // page's own scripts, in this order.
  std::vector<std::string> init_scripts;
};

// The facilities of this build. Defined in hooks.cpp.
ShellHooks make_shell_hooks();

}  // namespace ferrowin
