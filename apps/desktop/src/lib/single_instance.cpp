/*
 * Decides whether a launch becomes the running instance or passes its arguments to the one already
 * there. claim_instance() tries the lock without waiting: the winner gets a Guard that owns lock
 * and listener, the loser goes through hand_over() or is told that it runs beside. One connection
 * carries one JSON message; the sender closes its writing side to mark the end, then waits for an
 * acknowledgement or an error text. Guard reads connections on its own thread, and its mutex
 * covers the receiver and the queue, which that thread shares with the caller of set_receiver().
 */
#include "lib/single_instance.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string_view>
#include <thread>
#include <vector>

#include "lib/json_text.hpp"

namespace ferrowin {

namespace {

// Counts the encoded JSON, not the raw arguments. Both sides compare with >, so a message of
// exactly 1048576 bytes still passes. kTooLarge spells the number out and must change with it.
constexpr std::size_t kMaxMessage = 1 << 20;
constexpr std::string_view kAck = "ok\n";
// hand_over() knows a refusal by the "error: " prefix and the final newline and reports what
// stands between them, so the text must keep both.
constexpr std::string_view kTooLarge = "error: the hand-over is larger than 1048576 bytes\n";
// Connections served at once, and how long one may take to say what it has to say.
constexpr std::size_t kMaxPeers = 256;
constexpr auto kPeerPatience = std::chrono::seconds(2);

// Owns one descriptor and closes it once; a negative value means it holds none. Moving leaves -1
// in the source, so destroying a moved-from Fd closes nothing.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    // Without this test a self-move would close the very descriptor it is meant to keep.
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Reads errno, so call it straight after the failing call, before another one can overwrite the
// value.
std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

Outcome<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Equality is refused too, because the terminating zero needs a byte: with the 108-byte sun_path
  // of Linux the longest path has 107 characters.
  if (path.size() >= sizeof(address.sun_path)) return fail("socket path too long: " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// lstat does not follow links, so a symbolic link to a private folder is refused as well. The mask
// 077 picks out the group and other permissions: 0750 leaves 050 and fails, 0700 leaves 0 and
// passes.
bool private_folder(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
         (info.st_mode & 077) == 0;
}

std::string encode(const HandOver& handover) {
  nlohmann::json message = {{"args", handover.args}, {"cwd", handover.cwd}};
  if (!handover.activation_token.empty()) message["activation_token"] = handover.activation_token;
  return json_text(message);
}

std::optional<HandOver> decode(const std::string& text) {
  // With exceptions off, malformed text gives a discarded value, which is not an object and so
  // ends in nullopt. Unknown keys are ignored, but a single argument that is not a string rejects
  // the whole message.
  auto message = nlohmann::json::parse(text, nullptr, false);
  if (!message.is_object()) return std::nullopt;
  auto args = message.find("args");
  auto cwd = message.find("cwd");
  if (args == message.end() || !args->is_array() || cwd == message.end() || !cwd->is_string()) {
    return std::nullopt;
  }
  HandOver handover;
  for (const auto& arg : *args) {
    if (!arg.is_string()) return std::nullopt;
    handover.args.push_back(arg.get<std::string>());
  }
  handover.cwd = cwd->get<std::string>();
  // Optional: a launch from an older build sends none.
  auto token = message.find("activation_token");
  if (token != message.end()) {
    if (!token->is_string()) return std::nullopt;
    handover.activation_token = token->get<std::string>();
  }
  return handover;
}

void set_timeout(int fd, std::chrono::milliseconds timeout) {
  timeval tv{};
  // 1500 ms becomes 1 s and 500000 microseconds; tv_usec has to stay below one million.
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

class Guard final : public InstanceGuard {
 public:
  Guard(Fd lock, Fd listener, std::string socket_path)
      : lock_(std::move(lock)),
        listener_(std::move(listener)),
        socket_path_(std::move(socket_path)) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) == 0) {
      stop_read_ = Fd(pipe_fds[0]);
      stop_write_ = Fd(pipe_fds[1]);
    }
    // Started last, when the members that serve() uses are ready.
    thread_ = std::thread([this] { serve(); });
  }

  // The order matters: the byte in the pipe makes serve() return, the join ensures that the thread
  // no longer uses the members, and only then does the socket file go. lock_ is declared first and
  // so destroyed last, which keeps the next launch from winning the lock while this one is still
  // cleaning up.
  ~Guard() override {
    if (stop_write_) {
      char byte = 0;
      [[maybe_unused]] auto written = ::write(stop_write_.get(), &byte, 1);
    }
    if (thread_.joinable()) thread_.join();
    // Only the lock holder may remove the socket; we still hold the lock here.
    ::unlink(socket_path_.c_str());
  }

  // Hand-overs that came before the receiver are delivered first, in order: the
  // serving thread keeps queueing until none are left, and only then delivers
  // on its own, so the receiver never sees two at once or a newer one first.
  void set_receiver(Receiver receiver) override {
    // The receiver runs here on the caller's thread without the mutex, so the serving thread can
    // go on queueing meanwhile. The queue is checked again after each batch, and receiver_ is set
    // under the same lock that found it empty, so no hand-over can slip in between.
    for (;;) {
      std::deque<HandOver> waiting;
      {
        std::lock_guard lock(mutex_);
        if (waiting_.empty()) {
          receiver_ = std::move(receiver);
          return;
        }
        waiting.swap(waiting_);
      }
      for (auto& handover : waiting) receiver(std::move(handover));
    }
  }

  const std::string& socket_path() const override { return socket_path_; }

 private:
  // One connection being read. Each has its own deadline, so an idle or slow peer
  // costs a slot for a moment, never anyone else's turn.
  struct Peer {
    Fd fd;
    std::string text;
    std::chrono::steady_clock::time_point deadline;
  };

  void serve() {
    std::vector<Peer> peers;
    std::vector<pollfd> fds;
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      std::erase_if(peers, [&](const Peer& peer) { return peer.deadline <= now; });
      // Stays at -1, which waits without limit, while there are no peers; otherwise the nearest
      // deadline sets it.
      int timeout = -1;
      for (const auto& peer : peers) {
        // Rounded up: with 0.4 ms left, rounding down would give a timeout of 0 and the loop would
        // spin until the deadline passed.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(peer.deadline - now).count();
        timeout = timeout < 0 ? static_cast<int>(left) : std::min(timeout, static_cast<int>(left));
      }
      fds.assign({{listener_.get(), POLLIN, 0}, {stop_read_.get(), POLLIN, 0}});
      for (const auto& peer : peers) fds.push_back({peer.fd.get(), POLLIN, 0});
      int ready = ::poll(fds.data(), fds.size(), timeout);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || (fds[1].revents & (POLLIN | POLLHUP))) return;
      // Peers first: the indices of fds match `peers` until new ones are accepted.
      for (std::size_t i = peers.size(); i-- > 0;) {
        // The listener and the pipe take the first two slots, so peer 0 is fds[2]. Going from the
        // end, an erase shifts only peers that were already handled.
        if (fds[i + 2].revents && !read_from(peers[i]))
          peers.erase(peers.begin() + static_cast<std::ptrdiff_t>(i));
      }
      if (fds[0].revents & POLLIN) accept_all(peers);
    }
  }

  void accept_all(std::vector<Peer>& peers) {
    for (;;) {
      Fd peer(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!peer) return;  // EAGAIN: none left
      // Only our own user may hand over; the folder is private, but the check is cheap.
      ucred credentials{};
      socklen_t length = sizeof credentials;
      if (::getsockopt(peer.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
          credentials.uid != ::getuid()) {
        continue;
      }
      // A flood of idle connections pushes out the oldest of them, not newcomers.
      if (peers.size() >= kMaxPeers) peers.erase(peers.begin());
      peers.push_back(Peer{std::move(peer), {}, std::chrono::steady_clock::now() + kPeerPatience});
    }
  }

  // Reads what the peer has sent so far. False once the peer is done with.
  bool read_from(Peer& peer) {
    char buffer[16384];
    for (;;) {
      auto got = ::read(peer.fd.get(), buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      if (got < 0) return false;
      if (got == 0) break;
      peer.text.append(buffer, static_cast<std::size_t>(got));
      if (peer.text.size() > kMaxMessage) {
        answer(peer, std::string(kTooLarge));
        return false;
      }
    }
    auto handover = decode(peer.text);
    if (!handover) return false;
    // Acknowledged before delivery: the sender learns that the message was taken and does not wait
    // for the receiver to finish with it. A message that cannot be decoded gets no answer at all.
    answer(peer, kAck);
    Receiver receiver;
    {
      std::lock_guard lock(mutex_);
      if (!receiver_) {
        waiting_.push_back(std::move(*handover));
        return false;
      }
      // Copied under the lock but called outside it, so a receiver that itself calls
      // set_receiver() does not deadlock.
      receiver = receiver_;
    }
    receiver(std::move(*handover));
    return false;
  }

  // Best effort: MSG_DONTWAIT keeps a peer that does not read from stalling the serving thread,
  // and MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE.
  static void answer(const Peer& peer, std::string_view text) {
    [[maybe_unused]] auto written =
        ::send(peer.fd.get(), text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }

  Fd lock_;
  Fd listener_;
  std::string socket_path_;
  Fd stop_read_, stop_write_;
  std::mutex mutex_;
  Receiver receiver_;
  std::deque<HandOver> waiting_;
  std::thread thread_;
};

Outcome<Fd> listen_on(const std::string& path) {
  auto address = socket_address(path);
  if (!address) return fail(address.error());
  // We hold the lock, so any socket file here belongs to a launch that is gone.
  ::unlink(path.c_str());
  // Non-blocking because accept_all() accepts until none are left; a blocking listener would hang
  // the serving thread there.
  Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener) return fail(errno_text("socket"));
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address.value()),
             sizeof(sockaddr_un)) != 0) {
    return fail(errno_text("bind " + path));
  }
  ::chmod(path.c_str(), 0600);
  if (::listen(listener.get(), SOMAXCONN) != 0) return fail(errno_text("listen"));
  return listener;
}

Status hand_over(const std::string& path, const HandOver& mine,
                 std::chrono::milliseconds patience) {
  auto address = socket_address(path);
  if (!address) return fail(address.error());
  const auto message = encode(mine);
  if (message.size() > kMaxMessage) {
    return fail("the arguments are too large to hand over (" + std::to_string(message.size()) +
                " bytes, at most " + std::to_string(kMaxMessage) + ")");
  }
  // Bounds the connection attempts; a patience of zero makes none and fails with "no answer".
  auto give_up = std::chrono::steady_clock::now() + patience;
  std::string last_error = "no answer";
  // The running instance may hold the lock but not listen yet: retry for a while.
  while (std::chrono::steady_clock::now() < give_up) {
    Fd peer(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!peer) return fail(errno_text("socket"));
    if (::connect(peer.get(), reinterpret_cast<const sockaddr*>(&address.value()),
                  sizeof(sockaddr_un)) != 0) {
      last_error = errno_text("connect " + path);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    set_timeout(peer.get(), patience);
    std::size_t sent = 0;
    while (sent < message.size()) {
      auto wrote = ::send(peer.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) break;  // the answer below may say why
      sent += static_cast<std::size_t>(wrote);
    }
    // Taken now, before shutdown() can overwrite errno.
    const std::string send_error = sent < message.size() ? errno_text("send") : "";
    ::shutdown(peer.get(), SHUT_WR);
    std::string answer;
    char buffer[256];
    for (;;) {
      auto got = ::recv(peer.get(), buffer, sizeof buffer, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || answer.size() > 1024) break;
      answer.append(buffer, static_cast<std::size_t>(got));
    }
    if (answer == kAck) return succeed();
    // Strips the 7 characters of the prefix and the final newline: "error: full" plus its newline
    // has 12 characters, so 12 - 8 = 4 are taken from position 7.
    if (answer.starts_with("error: ") && answer.ends_with('\n')) {
      return fail(answer.substr(7, answer.size() - 8));
    }
    if (!send_error.empty()) return fail(send_error);
    return fail("the running instance did not confirm the hand-over");
  }
  return fail(last_error);
}

}  // namespace

std::string single_instance_socket_name(std::string_view app_id) {
  std::string name(app_id);
  for (char& c : name) {
    if (c == '.' || c == '-') c = '_';
  }
  return name + "_si.sock";
}

Outcome<std::string> single_instance_folder(const char* xdg_runtime_dir, const char* tmpdir) {
  // A relative, missing or shared runtime folder is not an error; the temporary folder below is
  // used instead.
  if (xdg_runtime_dir && xdg_runtime_dir[0] == '/' && private_folder(xdg_runtime_dir)) {
    return std::string(xdg_runtime_dir);
  }
  std::string temp = tmpdir && tmpdir[0] == '/' ? tmpdir : "/tmp";
  std::string folder = temp + "/ferrowin-" + std::to_string(::getuid());
  // EEXIST is the usual case after the first launch; the checks below then decide whether the
  // folder will do.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail(errno_text("cannot create " + folder));
  }
  // Someone else may have made it first: it must be a real folder of ours, private.
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
    return fail(folder + " is not a private folder of this user");
  }
  // A folder that is ours but too open is tightened rather than refused, unlike the runtime folder
  // above.
  if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    return fail(errno_text("cannot make " + folder + " private"));
  }
  return folder;
}

Outcome<Claim> claim_instance(const std::string& folder, std::string_view app_id,
                              const HandOver& mine, std::chrono::milliseconds patience,
                              WhenRunning when_running) {
  auto socket_path = folder + "/" + single_instance_socket_name(app_id);
  // Swaps the five characters of ".sock" for ".lock", so "a_b_si.sock" gives "a_b_si.lock"; a
  // socket name with another ending would be cut wrongly.
  auto lock_path = socket_path.substr(0, socket_path.size() - 5) + ".lock";
  // O_CLOEXEC keeps a program started from here from inheriting the descriptor and with it the
  // lock. The lock file is left in place on exit: if it were removed, one launch could lock the
  // old file and another a newly made one, and both would win.
  Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock) return fail(errno_text("cannot open " + lock_path));
  // when_running plays no part while the lock is free: a diagnostic launch that comes first
  // becomes the instance too. If listening fails, the lock is released on return, so a later
  // launch can try again.
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
    auto listener = listen_on(socket_path);
    if (!listener) return fail(listener.error());
    return Claim(std::unique_ptr<InstanceGuard>(
        std::make_unique<Guard>(std::move(lock), std::move(listener.value()), socket_path)));
  }
  if (errno != EWOULDBLOCK) return fail(errno_text("cannot lock " + lock_path));
  lock.reset();
  if (when_running == WhenRunning::kRunBeside) return Claim(RunningBeside{});
  auto handed = hand_over(socket_path, mine, patience);
  if (!handed) return fail("cannot hand over to the running Ferrowin: " + handed.error());
  return Claim(HandedOver{});
}

}  // namespace ferrowin
