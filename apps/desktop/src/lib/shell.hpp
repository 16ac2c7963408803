#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "lib/command_router.hpp"
#include "lib/config.hpp"
#include "lib/shell_hooks.hpp"
#include "lib/window_state.hpp"

namespace ferrowin {

// Per-user folders of the application, named by its identifier.
struct AppDirs {
  std::filesystem::path config;  // window state
  std::filesystem::path data;    // website data (local storage)
  std::filesystem::path cache;
};
AppDirs app_dirs(const Identity& identity);

// The GTK side: the window "main", its web view, the custom scheme that serves
// the asset table and the command channel. Lives for one run of the main loop
// and is the HostContext handed to the facilities.
class Shell final : public HostContext {
 public:
  Shell(Configuration config, LaunchOptions options, ShellHooks hooks);
  ~Shell() override;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Needs gtk_init to have succeeded. Builds the window, loads the page, runs
  // the loop and returns the process exit status.
  int run();

  void run_on_main(std::function<void()> work) override;
  void emit(std::string event, std::string payload_json) override;
  void run_script(std::string script) override;
  void request_exit() override;
  GtkWindow* main_window() override;
  WebKitWebView* main_view() override;
  GtkWidget* window_buttons() override;
  const WindowDefinition& main_window_definition() const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ferrowin
