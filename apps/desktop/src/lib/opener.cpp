#include "lib/opener.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>

#include "lib/gobject_ptr.hpp"

namespace ferrowin {

namespace {

Status launch(const std::string& uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return succeed();
  std::string text = error ? error->message : "no handler";
  g_clear_error(&error);
  return fail("could not open " + uri + ": " + text);
}

class ProcessHandle {
 public:
  // glibc's own wrapper is declared without C linkage in some releases.
  explicit ProcessHandle(pid_t pid) : fd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
  ~ProcessHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;

  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  // True once the process has ended, false when `watch` passed first.
  [[nodiscard]] bool ends_within(std::chrono::milliseconds watch) const {
    auto deadline = std::chrono::steady_clock::now() + watch;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd ended{fd_, POLLIN, 0};
      int ready = ::poll(&ended, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
      if (ready > 0) return true;
      if (ready == 0 || errno != EINTR) return false;
    }
  }

 private:
  int fd_;
};

void reap_when_it_ends(pid_t pid) {
  g_child_watch_add(
      pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
}

std::string end_text(int status) {
  if (WIFEXITED(status)) return "ended with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "was ended by signal " + std::to_string(WTERMSIG(status));
  return "ended";
}

// Starts the default handler of the address's scheme itself, rather than through
// g_app_info_launch_default_for_uri, which lets the child go and so reports a browser that
// failed at once as opened. Handlers it cannot start this way (none registered, or one
// reached over D-Bus) go the usual way.
Status launch_watched(const std::string& uri) {
  auto scheme = address_scheme(uri);
  GObjectPtr<GAppInfo> handler(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
  if (!handler || !G_IS_DESKTOP_APP_INFO(handler.get())) return launch(uri);

  GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
  GPid started = 0;
  GError* error = nullptr;
  auto on_started = [](GDesktopAppInfo*, GPid pid, gpointer data) {
    *static_cast<GPid*>(data) = pid;
  };
  if (!g_desktop_app_info_launch_uris_as_manager(
          G_DESKTOP_APP_INFO(handler.get()), &uris, nullptr,
          static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
          nullptr, on_started, &started, &error)) {
    std::string text = error ? error->message : "the handler could not be started";
    g_clear_error(&error);
    return fail("could not open " + uri + ": " + text);
  }
  // Activated over D-Bus: there is no process of ours to watch.
  if (started <= 0) return succeed();
  const char* id = g_app_info_get_id(handler.get());
  return await_started_handler(started, kHandlerWatch, id ? id : "the default handler", uri);
}

}  // namespace

Status await_started_handler(pid_t pid, std::chrono::milliseconds watch, std::string_view handler,
                             std::string_view address) {
  ProcessHandle process(pid);
  // Without a process handle (kernels before 5.3) the launch is taken at its word.
  if (!process.valid() || !process.ends_within(watch)) {
    reap_when_it_ends(pid);
    return succeed();
  }
  int status = 0;
  pid_t reaped = 0;
  do {
    reaped = ::waitpid(pid, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  if (reaped != pid) return succeed();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return succeed();
  return fail("could not open " + std::string(address) + ": " + std::string(handler) + " " +
              end_text(status) + " right after it started");
}

// An empty result means no usable scheme: "MAILTO:a@b" gives "mailto", while ":x", "1a:b" and
// "a_b:c" give "". Lower-casing lets callers compare with a plain ==.
std::string address_scheme(std::string_view address) {
  auto colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  auto scheme = address.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return {};
  std::string lowered;
  for (char c : scheme) {
    auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return {};
    lowered += static_cast<char>(std::tolower(u));
  }
  return lowered;
}

bool is_openable_address(std::string_view address) {
  // Control characters never belong in an address and could confuse a handler's parser.
  if (std::any_of(address.begin(), address.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
    return false;
  }
  auto scheme = address_scheme(address);
  if (scheme == "http" || scheme == "https") {
    // A web address needs a host: "http:foo" is not one.
    return address.substr(scheme.size()).starts_with("://") && address.size() > scheme.size() + 3;
  }
  // Something must follow the colon: "tel:" has 4 characters, which is not more than 3 + 1, so it
  // is refused.
  return (scheme == "mailto" || scheme == "tel") && address.size() > scheme.size() + 1;
}

std::string refused_address_text(std::string_view address) {
  return "refused to open " + std::string(address) +
         ": only http, https, mailto and tel addresses may be opened";
}

Status open_address(const std::string& address) {
  if (!is_openable_address(address)) return fail(refused_address_text(address));
  return launch_watched(address);
}

Status reveal_in_folder(const std::string& path) {
  std::error_code error;
  std::filesystem::path target(path);
  // With an error_code, exists() does not throw; a lookup that fails reads as a missing file.
  if (path.empty() || !target.is_absolute() || !std::filesystem::exists(target, error)) {
    return fail("cannot reveal " + path + ": no such file");
  }
  // A directory is opened itself; for a file such as /home/u/a.txt its parent /home/u is opened.
  auto folder = std::filesystem::is_directory(target, error) ? target : target.parent_path();
  char* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
  if (!uri) return fail("cannot reveal " + path);
  std::string text(uri);
  g_free(uri);
  return launch(text);
}

}  // namespace ferrowin
