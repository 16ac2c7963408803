#include "lib/app.hpp"

#include <gtk/gtk.h>
#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "lib/command_line.hpp"
#include "lib/config.hpp"
#include "lib/executable_path.hpp"
#include "lib/local_service.hpp"
#include "lib/shell.hpp"
#include "lib/shell_hooks.hpp"
#include "lib/signals.hpp"

namespace ferrowin {

namespace {

constexpr int kFatalStatus = 101;
constexpr std::size_t kConfigThreadStack = 8 * 1024 * 1024;

// Runs `work` on a new thread with the given stack size and waits for it.
bool run_on_thread(std::size_t stack_size, std::function<void()> work, std::string* error) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, stack_size);
  pthread_t thread;
  if (rc == 0) {
    rc = pthread_create(
        &thread, &attr,
        [](void* arg) -> void* {
          (*static_cast<std::function<void()>*>(arg))();
          return nullptr;
        },
        &work);
  }
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    *error = std::strerror(rc);
    return false;
  }
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace

int run(int argc, char** argv) {
  catch_early_exit_signals();
  LaunchInfo launch;
  for (int i = 1; i < argc; ++i) launch.args.emplace_back(argv[i]);
  std::error_code ec;
  launch.working_directory = std::filesystem::current_path(ec).string();
  LaunchOptions options = parse_launch(launch.args);
  // Answered at once: no display, no hand-over to a running copy.
  if (options.mode == LaunchMode::kHelp || options.mode == LaunchMode::kVersion) {
    const std::string text = options.mode == LaunchMode::kHelp ? usage_text() : version_text();
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  launch.args = options.passthrough;
  launch.diagnostic = options.mode != LaunchMode::kNormal;

  ConfigResult built;
  std::string thread_error;
  if (!run_on_thread(
          kConfigThreadStack, [&] { built = build_configuration(embedded_asset_table()); },
          &thread_error)) {
    std::fprintf(stderr, "ferrowin: cannot start the configuration thread: %s\n",
                 thread_error.c_str());
    return kFatalStatus;
  }
  if (!built.config) {
    std::fprintf(stderr, "ferrowin: invalid configuration: %s\n", built.error.message.c_str());
    return kFatalStatus;
  }
  // The self-test checks what ships: always the embedded page.
  if (options.mode == LaunchMode::kSelfTest) built.config->dev_url.reset();

  // The page is interface code that runs in short bursts: JavaScriptCore's
  // optimising tiers (DFG, and FTL above it) held about 14 MiB of the web
  // process and did not shorten the first paint. Set while no other thread
  // runs, for the web process to inherit; a value already set is kept.
  g_setenv("JSC_useDFGJIT", "false", FALSE);

  ShellHooks hooks = make_shell_hooks();
  if (hooks.before_start) {
    if (auto status = hooks.before_start(launch)) return *status;
  }

  // Before the page asks for its profile. Declared before the shell, so a child
  // service outlives the window and ends after it.
  std::unique_ptr<LocalServiceChild> local_service;
  if (options.mode == LaunchMode::kNormal || options.mode == LaunchMode::kAutomation) {
    local_service =
        ensure_local_service(built.config->cloud_url.value_or(std::string(kLocalCloudUrl)),
                             built.config->identity.identifier, executable_path());
  }

  // WM_CLASS and the desktop's matching of the window to its desktop entry
  // go by the application id.
  const std::string& app_id = built.config->identity.identifier;
  g_set_prgname(app_id.c_str());
  if (!gtk_init_check(&argc, &argv)) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr,
                 "error while running Ferrowin: cannot open a display (DISPLAY is %s); "
                 "start it from a desktop session\n",
                 display && *display ? display : "not set");
    return kFatalStatus;
  }

  // GDK derives a class of its own from the name while it starts.
  gdk_set_program_class(app_id.c_str());
  g_set_application_name(built.config->identity.product_name.c_str());

  Shell shell(std::move(*built.config), std::move(options), std::move(hooks));
  return shell.run();
}

}  // namespace ferrowin
