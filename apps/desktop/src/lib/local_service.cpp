/*
 * Makes sure something answers at the loopback address the page will use, starting a service when
 * the connection is refused. ensure_local_service probes the port, then prefers a systemd user
 * socket, and otherwise binds the port itself and forks the program installed beside the app,
 * handing over the listening socket by systemd's activation convention. Work that allocates memory
 * is done before the fork, since the child may make only async-signal-safe calls. The returned
 * LocalServiceChild holds the child's pid, and its destructor stops and reaps the process.
 */
#include "lib/local_service.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

extern char** environ;

namespace ferrowin {

namespace {

using std::chrono::milliseconds;

constexpr std::string_view kSocketUnit = "ferrowin-cloud.socket";
constexpr std::string_view kServiceProgram = "ferrowin-cloud";
// These waits block the caller of ensure_local_service one after the other: up to 1 s for the
// probe, 5 s for the unit query and 10 s for the unit start.
constexpr milliseconds kConnectPatience{1000};
constexpr milliseconds kShowPatience{5000};
constexpr milliseconds kStartPatience{10000};
constexpr milliseconds kStopPatience{5000};
// systemd's socket activation hands over descriptors from this one on.
constexpr int kFirstPassedDescriptor = 3;

// A descriptor closed when it goes.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The source gives up its descriptor, so exactly one of the two objects closes it.
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd& operator=(Fd&&) = delete;
  Fd(const Fd&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

// `size` is the length of the concrete IPv4 or IPv6 structure, which connect and bind expect, not
// that of the storage.
struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t size = 0;
};

SocketAddress socket_address(const LoopbackAddress& address) {
  SocketAddress out;
  if (address.host == "::1") {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&out.storage);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(address.port);
    v6->sin6_addr = in6addr_loopback;
    out.size = sizeof(sockaddr_in6);
  } else {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out.storage);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(address.port);
    v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    out.size = sizeof(sockaddr_in);
  }
  return out;
}

// Only kRefused shows that the port is free to take. Timeouts and other errors give kUnknown,
// which must not lead to a start.
enum class Probe { kAnswers, kRefused, kUnknown };

Probe probe(const LoopbackAddress& address) {
  auto target = socket_address(address);
  // Non-blocking, so that connect returns at once and the poll below can limit the wait.
  Fd fd(::socket(target.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) return Probe::kUnknown;
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&target.storage), target.size) == 0) {
    return Probe::kAnswers;
  }
  if (errno == ECONNREFUSED) return Probe::kRefused;
  if (errno != EINPROGRESS) return Probe::kUnknown;
  pollfd watch{fd.get(), POLLOUT, 0};
  if (::poll(&watch, 1, static_cast<int>(kConnectPatience.count())) != 1) return Probe::kUnknown;
  // POLLOUT reports a failed connection as well as a finished one; SO_ERROR tells them apart.
  int error = 0;
  socklen_t size = sizeof error;
  ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size);
  if (error == 0) return Probe::kAnswers;
  return error == ECONNREFUSED ? Probe::kRefused : Probe::kUnknown;
}

// A descriptor that becomes readable when the child `pid` ends (Linux 5.3 on).
int open_process(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Waits up to `patience` for `pid`, a child of ours, to end, and reaps it.
bool reaped_within(pid_t pid, milliseconds patience) {
  Fd handle(open_process(pid));
  if (handle) {
    pollfd watch{handle.get(), POLLIN, 0};
    if (::poll(&watch, 1, static_cast<int>(patience.count())) != 1) return false;
  }
  int status = 0;
  // With a handle the child has already ended, so waitpid returns without a real wait. Without
  // one, WNOHANG looks once and a child still running counts as not ended.
  return ::waitpid(pid, &status, handle ? 0 : WNOHANG) == pid;
}

struct Ran {
  int status = -1;  // exit status; -1 when it was killed or did not end in time
  std::string output;
};

// Runs a program found on PATH with standard output and error captured,
// killing it when it takes longer than `patience`. Nothing when it cannot start.
std::optional<Ran> run_program(const std::vector<std::string>& argv, milliseconds patience) {
  int pipe_fds[2];
  // O_CLOEXEC keeps both ends out of the started program; the copies that dup2 makes on its
  // standard output and error do not inherit the flag.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
  Fd read_end(pipe_fds[0]);
  // Closed here right after the spawn: the read loop sees end of file only when no write end is
  // left open, this one included.
  Fd write_end(pipe_fds[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDERR_FILENO);
  std::vector<char*> args;
  // The pointers lead into the strings of `argv`, which outlive the spawn call. `argv` must hold
  // at least the program name, as args[0] is searched for on PATH.
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  { Fd closing(std::move(write_end)); }

  Ran ran;
  // One deadline covers both reading and waiting for the end, so a program that keeps printing
  // cannot stretch its time.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  char buffer[4096];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd watch{read_end.get(), POLLIN, 0};
    if (left.count() <= 0 || ::poll(&watch, 1, static_cast<int>(left.count())) != 1) break;
    const auto got = ::read(read_end.get(), buffer, sizeof buffer);
    if (got <= 0) break;
    ran.output.append(buffer, static_cast<std::size_t>(got));
  }
  const auto left =
      std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
  Fd handle(open_process(pid));
  pollfd watch{handle.get(), POLLIN, 0};
  // End of file does not mean that the program has ended, so the time left is spent waiting for
  // its exit. The clamp to 0 matters because poll takes a negative timeout as no limit.
  if (!handle ||
      ::poll(&watch, 1, static_cast<int>(std::max<milliseconds::rep>(left.count(), 0))) != 1) {
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  // A killed program has no exit status, so `status` stays -1 while the output read so far is
  // kept.
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) ran.status = WEXITSTATUS(status);
  return ran;
}

std::string first_line(std::string_view text) {
  auto line = text.substr(0, text.find('\n'));
  return line.empty() ? "no message" : std::string(line);
}

// Asks the user manager to start the socket when it has one listening at
// `address`. False when there is no user manager, no such socket, or it failed.
bool start_socket_unit(std::string_view url, const LoopbackAddress& address) {
  const std::string unit(kSocketUnit);
  auto shown = run_program(
      {"systemctl", "--user", "show", "--property=LoadState", "--property=Listen", unit},
      kShowPatience);
  // An exit status of 0 is not enough: systemctl show also succeeds for a unit that does not
  // exist, so the output itself has to be checked.
  if (!shown || shown->status != 0 || !socket_unit_listens_at(shown->output, address)) {
    return false;
  }
  std::fprintf(stderr, "ferrowin: nothing answers at %.*s; starting %s (systemctl --user start)\n",
               static_cast<int>(url.size()), url.data(), unit.c_str());
  auto started = run_program({"systemctl", "--user", "start", unit}, kStartPatience);
  if (started && started->status == 0) return true;
  std::fprintf(stderr, "ferrowin: systemctl --user start %s failed: %s\n", unit.c_str(),
               started ? first_line(started->output).c_str() : "it could not be run");
  return false;
}

// The environment of the service: ours without socket-activation variables of
// our own, plus the handed-over socket. LISTEN_PID is filled in by the child.
struct ChildEnvironment {
  // `pointers` lead into the bytes of `entries`, so `entries` must not grow or be copied away once
  // they are collected.
  std::vector<std::string> entries;
  std::vector<char*> pointers;
  std::size_t pid_entry = 0;
  static constexpr std::string_view kPidPrefix = "LISTEN_PID=";
};

void make_environment(ChildEnvironment& env) {
  for (char** entry = environ; *entry; ++entry) {
    std::string_view text(*entry);
    if (text.starts_with("LISTEN_PID=") || text.starts_with("LISTEN_FDS=") ||
        text.starts_with("LISTEN_FDNAMES=")) {
      continue;
    }
    env.entries.emplace_back(text);
  }
  env.entries.emplace_back("LISTEN_FDS=1");
  // An index rather than a pointer, because the next append may move the strings.
  env.pid_entry = env.entries.size();
  // Room for any pid's digits.
  env.entries.emplace_back(std::string(ChildEnvironment::kPidPrefix) + std::string(24, '\0'));
  // Collected only after the last append, since growing the vector would leave earlier pointers
  // dangling.
  for (auto& entry : env.entries) env.pointers.push_back(entry.data());
  env.pointers.push_back(nullptr);
}

// Between fork and exec: only async-signal-safe calls.
[[noreturn]] void become_service(int listener, pid_t parent, char* pid_entry,
                                 const std::vector<char*>& args, char** envp) {
  // Ends with the app however the app ends; the app may have died already.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // If the app died before prctl took effect, no signal would ever come; a changed parent pid
  // reveals that case.
  if (::getppid() != parent) ::_exit(1);
  // Despite its name the set is empty. A signal mask survives exec, so a SIGTERM blocked in the
  // app would stay blocked in the service and it could not be stopped that way.
  sigset_t all;
  sigemptyset(&all);
  ::sigprocmask(SIG_SETMASK, &all, nullptr);
  // dup2 onto the same number does nothing and would leave close-on-exec set, so that case clears
  // the flag by hand. Otherwise the copy made by dup2 comes without it.
  if (listener == kFirstPassedDescriptor) {
    ::fcntl(listener, F_SETFD, 0);
  } else if (::dup2(listener, kFirstPassedDescriptor) < 0) {
    ::_exit(127);
  }
  // Nothing else of the app's (its single-instance lock above all) may live on in the service.
  if (::close_range(kFirstPassedDescriptor + 1, ~0U, 0) != 0) {
    // Used when close_range fails, as on kernels that lack it. Descriptor 3 is spared, and
    // standard output and error stay those of the app.
    for (int fd = kFirstPassedDescriptor + 1; fd < 65536; ++fd) ::close(fd);
  }
  int null = ::open("/dev/null", O_RDONLY);
  // If standard input was closed, open returns 0 itself, and closing it here would undo the work.
  if (null >= 0 && null != STDIN_FILENO) {
    ::dup2(null, STDIN_FILENO);
    ::close(null);
  }
  char digits[24];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits - 1, ::getpid());
  (void)error;
  // Only the child knows its own pid, and a service ignores the handed-over socket when LISTEN_PID
  // is not its own. The digits go into bytes reserved before the fork, so pid 4321 gives
  // "LISTEN_PID=4321" without allocating.
  char* out = pid_entry + ChildEnvironment::kPidPrefix.size();
  for (char* digit = digits; digit != end; ++digit) *out++ = *digit;
  *out = '\0';
  ::execve(args[0], args.data(), envp);
  ::_exit(127);
}

// Call from a thread that lives as long as the service is wanted: Linux ties the parent-death
// signal to the thread that forked, not to the whole process.
std::unique_ptr<LocalServiceChild> start_child(std::string_view url, const LoopbackAddress& address,
                                               const std::filesystem::path& program,
                                               const std::string& database) {
  // The lambda returns a null pointer constant, so `return fail(...)` both prints the reason and
  // yields an empty owner.
  auto fail = [&](const std::string& what) {
    std::fprintf(stderr, "ferrowin: cannot start the local service for %.*s: %s\n",
                 static_cast<int>(url.size()), url.data(), what.c_str());
    return nullptr;
  };
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(database).parent_path(), ec);
  if (ec) return fail("cannot create the folder of " + database + ": " + ec.message());

  auto target = socket_address(address);
  // Listening before the fork means that the page can connect at once: connections wait in the
  // backlog until the service accepts them. Close-on-exec keeps the socket out of other programs
  // the app starts.
  Fd listener(::socket(target.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int yes = 1;
  if (!listener || ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
      ::bind(listener.get(), reinterpret_cast<sockaddr*>(&target.storage), target.size) != 0 ||
      ::listen(listener.get(), SOMAXCONN) != 0) {
    return fail("cannot listen on " + address.text() + ": " + std::strerror(errno));
  }

  const std::string program_text = program.string();
  const std::string listen = address.text();
  std::vector<std::string> argv = {program_text, "--listen", listen, "--db", database};
  std::vector<char*> args;
  // From here on `argv` must not change, since execve in the child reads these pointers.
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  ChildEnvironment env;
  make_environment(env);
  char* pid_entry = env.entries[env.pid_entry].data();

  // Taken before the fork, so that the child can compare it with its current parent.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return fail(std::string("fork: ") + std::strerror(errno));
  // Never returns: the child either becomes the service or exits, so the code below runs in the
  // app alone.
  if (pid == 0) become_service(listener.get(), parent, pid_entry, args, env.pointers.data());

  std::fprintf(stderr,
               "ferrowin: nothing answers at %.*s; starting %s there with the database %s, "
               "until Ferrowin ends\n",
               static_cast<int>(url.size()), url.data(), program_text.c_str(), database.c_str());
  return std::make_unique<LocalServiceChild>(pid);
}

}  // namespace

// An IPv6 host gets brackets, "::1" with port 8787 giving "[::1]:8787". The service's --listen
// argument and the comparison with systemd's Listen lines both use this form.
std::string LoopbackAddress::text() const {
  const std::string shown = host.find(':') == std::string::npos ? host : "[" + host + "]";
  return shown + ":" + std::to_string(port);
}

std::optional<LoopbackAddress> local_service_address(std::string_view url) {
  if (!url.starts_with("http://")) return std::nullopt;
  auto authority = url.substr(7);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  std::string_view host = authority;
  // The http default, used when the address names no port.
  std::string_view port = "80";
  if (authority.starts_with("[")) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // The brackets are dropped here, unlike in the checks of config.cpp, because `host` is
    // compared and stored as a bare address.
    host = authority.substr(1, close - 1);
    auto after = authority.substr(close + 1);
    if (!after.empty()) {
      if (!after.starts_with(":")) return std::nullopt;
      port = after.substr(1);
    }
  } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  LoopbackAddress address;
  if (host == "localhost" || host == "127.0.0.1") {
    // The service and the page's engine both take localhost as 127.0.0.1.
    address.host = "127.0.0.1";
  } else if (host == "::1") {
    address.host = "::1";
  } else {
    return std::nullopt;
  }
  unsigned value = 0;
  auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  // The whole text must be a number from 1 to 65535. "8787x" stops at the x, so `end` falls short
  // and the address is refused.
  if (port.empty() || error != std::errc() || end != port.data() + port.size() || value == 0 ||
      value > 65535) {
    return std::nullopt;
  }
  address.port = static_cast<std::uint16_t>(value);
  return address;
}

// Reads the output line by line, in any order; several Listen lines may appear and one match is
// enough, but the unit must also be loaded.
bool socket_unit_listens_at(std::string_view show, const LoopbackAddress& address) {
  bool loaded = false;
  bool listens = false;
  const std::string wanted = address.text();
  const std::string any_port = ":" + std::to_string(address.port);
  while (!show.empty()) {
    const auto end = show.find('\n');
    auto line = show.substr(0, end);
    // The last line may lack its newline; the empty view then ends the loop.
    show = end == std::string_view::npos ? std::string_view{} : show.substr(end + 1);
    if (line == "LoadState=loaded") loaded = true;
    if (!line.starts_with("Listen=")) continue;
    // "Listen=127.0.0.1:8787 (Stream)"; a socket on every address serves loopback too.
    auto listen = line.substr(7, line.find(" (") - 7);
    if (listen == wanted || listen == "0.0.0.0" + any_port || listen == "[::]" + any_port) {
      listens = true;
    }
  }
  return loaded && listens;
}

// With only HOME=/home/u set, the result is "/home/u/.local/share/", then the app id, then
// "/local-cloud.sqlite". The folder is not created here but in start_child.
std::optional<std::string> local_service_database(EnvLookup env, std::string_view app_id) {
  std::string data;
  if (auto xdg = env("XDG_DATA_HOME")) {
    data = *xdg;
  } else if (auto home = env("HOME")) {
    data = *home + "/.local/share";
  } else {
    return std::nullopt;
  }
  return data + "/" + std::string(app_id) + "/local-cloud.sqlite";
}

LocalServiceChild::~LocalServiceChild() {
  ::kill(pid_, SIGTERM);
  // Until it is reaped, an ended child keeps its pid reserved, so the SIGKILL below cannot hit an
  // unrelated process.
  if (reaped_within(pid_, kStopPatience)) return;
  std::fprintf(stderr, "ferrowin: the local service did not stop in time; killing it\n");
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

// A null result does not mean failure: it also stands for an address that is not local, a port
// that already answers, and a socket unit that systemd now runs. Only a child started here is
// returned, and it must be kept for as long as the service is needed.
std::unique_ptr<LocalServiceChild> ensure_local_service(std::string_view url,
                                                        std::string_view app_id,
                                                        const std::string& own_executable,
                                                        EnvLookup env) {
  auto address = local_service_address(url);
  if (!address || probe(*address) != Probe::kRefused) return nullptr;

  // Only an installed service is started: the one installed with this app.
  std::error_code ec;
  const auto program =
      std::filesystem::path(own_executable).parent_path() / std::string(kServiceProgram);
  // An empty executable path must be refused first: its parent folder is empty too, and the
  // program would then be looked up in the working directory.
  if (own_executable.empty() || !std::filesystem::is_regular_file(program, ec) ||
      ::access(program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "ferrowin: nothing answers at %.*s, and no %s is installed beside %s\n",
                 static_cast<int>(url.size()), url.data(), std::string(kServiceProgram).c_str(),
                 own_executable.empty() ? "this program" : own_executable.c_str());
    return nullptr;
  }
  // Tried before start_child, because a unit that systemd starts holds the port itself and is not
  // tied to the life of the app.
  if (start_socket_unit(url, *address)) return nullptr;
  auto database = local_service_database(env, app_id);
  if (!database) {
    std::fprintf(stderr,
                 "ferrowin: cannot start the local service: neither XDG_DATA_HOME nor "
                 "HOME is set\n");
    return nullptr;
  }
  return start_child(url, *address, program, *database);
}

}  // namespace ferrowin
