/*
 * Lets several claimants compete for one folder through claim_instance and checks who becomes the
 * running instance, who hands its arguments over, and what the receiver then gets. Some rivals are
 * real processes: spawn_probe starts this same binary again with a filter on the disabled probe
 * test, whose exit code says how its claim ended. Others are further claims made inside the test
 * process. Deliveries come through a callback into an Inbox, so a test waits on its condition
 * variable before it reads what was received.
 */
#include "lib/single_instance.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

// POSIX leaves it to the program to declare this variable; spawn_probe copies it so that the child
// keeps the parent's environment.
extern char** environ;

namespace ferrowin {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The probe claims under this same identifier. With a different one, the two processes would use
// different socket names and never meet.
constexpr const char* kTestAppId = "me.sorrelquint.ferrowin-test";
// A hang guard for what the test waits on, not a speed limit.
constexpr auto kPatience = 60s;

// A fresh private folder per test.
struct Folder {
  fs::path path;
  Folder() {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/fw-si-XXXXXX";
    path = ::mkdtemp(pattern);
  }
  // Tests declare their Folder before the claim made in it, so the guard is destroyed first and
  // the folder goes last, together with whatever is still inside.
  ~Folder() { fs::remove_all(path); }
};

// Runs this test binary again as a second process that claims the instance.
pid_t spawn_probe(const fs::path& folder, const char* mode) {
  // The link gives the running binary's real path, whatever argv[0] or the working directory is.
  std::string exe = fs::read_symlink("/proc/self/exe").string();
  std::string folder_env = "FERROWIN_SI_PROBE_FOLDER=" + folder.string();
  std::string mode_env = std::string("FERROWIN_SI_PROBE_MODE=") + mode;
  std::vector<std::string> env_strings = {folder_env, mode_env};
  for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
  // Pointers are taken only after env_strings is complete. Adding another string later could move
  // the stored ones and leave these pointers dangling. posix_spawn needs the list to end in a null
  // pointer.
  std::vector<char*> env;
  for (auto& s : env_strings) env.push_back(s.data());
  env.push_back(nullptr);
  // Both flags are needed: the filter picks the probe alone, and the second one makes gtest run it
  // in spite of its DISABLED_ prefix, which keeps it out of ordinary runs.
  std::string filter = "--gtest_filter=SingleInstanceProbe.DISABLED_Claim";
  std::string also = "--gtest_also_run_disabled_tests";
  char* argv[] = {exe.data(), filter.data(), also.data(), nullptr};
  pid_t pid = -1;
  // The fatal ASSERT form works only in functions that return void, so a failed start is recorded
  // here and the function goes on.
  EXPECT_EQ(::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, env.data()), 0);
  return pid;
}

// Blocks until the child ends and reaps it. Death by a signal is reported as 128 plus its number,
// so SIGKILL (9) gives 137 and cannot be mistaken for the probe's own codes 0, 3 and 4.
int wait_exit(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Inbox {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<HandOver> received;
  // The callback captures this, so deliveries land in the very object the test inspects. The mutex
  // is needed because the callback may run on a thread other than the test's.
  InstanceGuard::Receiver receiver() {
    return [this](HandOver h) {
      std::lock_guard lock(mutex);
      received.push_back(std::move(h));
      arrived.notify_all();
    };
  }
  // Returns false once kPatience has passed. The predicate also covers deliveries made before the
  // wait began, and count is a minimum: a test that needs an exact number checks received.size()
  // as well.
  bool wait_for(std::size_t count) {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, kPatience, [&] { return received.size() >= count; });
  }
};

// The second process. Exit 0: handed over; 3: became the running instance; 4: failed.
TEST(SingleInstanceProbe, DISABLED_Claim) {
  const char* folder = std::getenv("FERROWIN_SI_PROBE_FOLDER");
  const char* mode = std::getenv("FERROWIN_SI_PROBE_MODE");
  // Outside spawn_probe these variables are normally unset, so a run with disabled tests switched
  // on skips the probe instead of claiming anything.
  if (!folder || !mode) GTEST_SKIP();
  // The launching desktop's token travels with the arguments, so the running
  // instance may raise its window with it.
  auto claim =
      claim_instance(folder, kTestAppId,
                     HandOver{{"ferrowin://auth?code=x", "--verbose"}, "/srv/work", "launch-7_a"});
  // _Exit leaves at once, without destructors or gtest's own exit code, so the status the parent
  // reads is purely the outcome of the claim.
  if (!claim) std::_Exit(4);
  if (std::holds_alternative<HandedOver>(claim.value())) std::_Exit(0);
  if (std::string(mode) == "hold") {
    // Written only after the claim succeeded. The parent polls for this file to know that the
    // instance is really held before it kills the process.
    std::ofstream(std::string(folder) + "/held") << "yes";
    // Never returns, so the process ends only from outside and the guard's destructor never gets
    // to tidy up.
    for (;;) std::this_thread::sleep_for(1s);
  }
  std::_Exit(3);
}

TEST(SingleInstanceTest, SocketNameFollowsTheApplicationIdentifier) {
  // Dots and hyphens both turn into underscores. The -dev identifier keeps its suffix, so the two
  // builds get separate sockets.
  EXPECT_EQ(single_instance_socket_name("me.sorrelquint.ferrowin"),
            "me_sorrelquint_ferrowin_si.sock");
  EXPECT_EQ(single_instance_socket_name("me.sorrelquint.ferrowin-dev"),
            "me_sorrelquint_ferrowin_dev_si.sock");
}

TEST(SingleInstanceTest, SecondProcessHandsOverAndExitsZero) {
  Folder folder;
  auto claim = claim_instance(folder.path, kTestAppId, HandOver{{}, "/", ""});
  ASSERT_TRUE(claim.ok()) << claim.error();
  // std::get throws if the claim ended in anything but a guard. The reference points into claim,
  // which therefore has to outlive its use.
  auto& guard = std::get<std::unique_ptr<InstanceGuard>>(claim.value());
  Inbox inbox;
  guard->set_receiver(inbox.receiver());

  EXPECT_EQ(wait_exit(spawn_probe(folder.path, "secondary")), 0);
  // The probe's exit shows that its hand-over was acknowledged, not that the callback has already
  // run, hence the wait before received is read.
  ASSERT_TRUE(inbox.wait_for(1));
  EXPECT_EQ(inbox.received[0],
            (HandOver{{"ferrowin://auth?code=x", "--verbose"}, "/srv/work", "launch-7_a"}));

  struct stat info {};
  ASSERT_EQ(::stat(guard->socket_path().c_str(), &info), 0);
  // The mask 077 keeps the group and other bits: 0600 leaves 0 and passes, while 0755 would leave
  // 055 and fail.
  EXPECT_EQ(info.st_mode & 077, 0u) << "socket reachable by other users";
}

TEST(SingleInstanceTest, HandOversBeforeTheReceiverWaitForIt) {
  Folder folder;
  auto claim = claim_instance(folder.path, kTestAppId, HandOver{{}, "/", ""});
  ASSERT_TRUE(claim.ok());
  // No receiver is set yet, and the probe must still exit with 0: the acknowledgement may not
  // depend on somebody listening.
  EXPECT_EQ(wait_exit(spawn_probe(folder.path, "secondary")), 0);
  Inbox inbox;
  std::get<std::unique_ptr<InstanceGuard>>(claim.value())->set_receiver(inbox.receiver());
  ASSERT_TRUE(inbox.wait_for(1));
  EXPECT_EQ(inbox.received[0].args.front(), "ferrowin://auth?code=x");
}

TEST(SingleInstanceTest, WaitingHandOversComeFirstAndOneAtATime) {
  Folder folder;
  auto claim = claim_instance(folder.path, kTestAppId, HandOver{{}, "/", ""});
  ASSERT_TRUE(claim.ok());
  auto& guard = std::get<std::unique_ptr<InstanceGuard>>(claim.value());
  // Launches from this process: flock sees another open of the lock file as
  // another holder, so each hands over and returns once it is acknowledged.
  auto launch = [&](const std::string& link) {
    // Returns only when the hand-over has been acknowledged, so calling it in sequence fixes the
    // order in which the launches arrive.
    auto second = claim_instance(folder.path, kTestAppId, HandOver{{link}, "/", ""});
    ASSERT_TRUE(second.ok()) << second.error();
    ASSERT_TRUE(std::holds_alternative<HandedOver>(second.value()));
  };
  launch("ferrowin://day/1");
  launch("ferrowin://day/2");

  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::string> order;
  // Counts callbacks that were entered but not yet left. A callback that finds it above zero on
  // entry proves that two ran at once.
  int inside = 0;
  bool overlapped = false;
  guard->set_receiver([&](HandOver h) {
    bool first = false;
    {
      // The lock is dropped before the nested launch. Were it held to the end, a concurrent
      // callback would wait on the mutex and the overlap would go unseen.
      std::lock_guard lock(mutex);
      overlapped = overlapped || inside > 0;
      ++inside;
      first = order.empty();
      order.push_back(h.args.front());
    }
    // A third launch comes while the waiting ones are still being delivered.
    if (first) launch("ferrowin://day/3");
    std::lock_guard lock(mutex);
    --inside;
    arrived.notify_all();
  });
  std::unique_lock lock(mutex);
  // Waiting for inside to reach 0 as well lets the last callback finish its bookkeeping, since it
  // works on this test's local variables.
  ASSERT_TRUE(arrived.wait_for(lock, kPatience, [&] { return order.size() >= 3 && inside == 0; }));
  EXPECT_EQ(order,
            (std::vector<std::string>{"ferrowin://day/1", "ferrowin://day/2", "ferrowin://day/3"}));
  EXPECT_FALSE(overlapped);
}

TEST(SingleInstanceTest, CrashedInstanceLeavesAStaleSocketThatIsReplaced) {
  Folder folder;
  pid_t holder = spawn_probe(folder.path, "hold");
  // Until the holder says it holds the instance, or has ended without doing so.
  const auto give_up = std::chrono::steady_clock::now() + kPatience;
  // waitpid with WNOHANG returns 0 while the child still runs, so the loop ends on the marker
  // file, on an early exit of the holder, or on the deadline.
  while (!fs::exists(folder.path / "held") && ::waitpid(holder, nullptr, WNOHANG) == 0 &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(fs::exists(folder.path / "held"));
  auto socket = folder.path / single_instance_socket_name(kTestAppId);
  ::kill(holder, SIGKILL);
  // kill only sends the signal. Waiting for the end makes sure the process is gone, and its file
  // lock with it, before the next claim is tried.
  wait_exit(holder);
  ASSERT_TRUE(fs::exists(socket)) << "a crash leaves its socket behind";

  auto claim = claim_instance(folder.path, kTestAppId, HandOver{{}, "/", ""}, 300ms);
  ASSERT_TRUE(claim.ok()) << claim.error();
  // A socket file without a living holder must not count as a running instance, so this claim has
  // to yield a guard and not a hand-over.
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<InstanceGuard>>(claim.value()));
  Inbox inbox;
  std::get<std::unique_ptr<InstanceGuard>>(claim.value())->set_receiver(inbox.receiver());
  // A third process proves that the replaced socket really accepts hand-overs and is not just the
  // old file left in place.
  EXPECT_EQ(wait_exit(spawn_probe(folder.path, "secondary")), 0);
  EXPECT_TRUE(inbox.wait_for(1));
}

TEST(SingleInstanceTest, ClosingTheRunningInstanceLetsTheNextLaunchRun) {
  Folder folder;
  {
    // The inner scope destroys the claim and with it the guard, which is how a normal shutdown
    // looks, in contrast to the killed holder above.
    auto claim = claim_instance(folder.path, kTestAppId, HandOver{{}, "/", ""});
    ASSERT_TRUE(claim.ok());
  }
  EXPECT_FALSE(fs::exists(folder.path / single_instance_socket_name(kTestAppId)));
  // Exit code 3 means that the probe found nobody to hand over to and became the instance itself.
  EXPECT_EQ(wait_exit(spawn_probe(folder.path, "secondary")), 3);
}

TEST(SingleInstanceTest, ForeignMessagesAreIgnored) {
  Folder folder;
  auto claim = claim_instance(folder.path, kTestAppId, HandOver{{}, "/", ""});
  ASSERT_TRUE(claim.ok());
  auto& guard = std::get<std::unique_ptr<InstanceGuard>>(claim.value());
  Inbox inbox;
  guard->set_receiver(inbox.receiver());
  // The three cases fail at different depths: no JSON at all, args as a string instead of a list,
  // and a list that holds a number instead of a string.
  for (const char* junk : {"not json", R"({"args":"x","cwd":"/"})", R"({"args":[1],"cwd":"/"})"}) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path has to fit sun_path, which has 108 bytes on Linux. The short /tmp pattern helps: 17
    // characters of folder, a slash and a 36-character socket name make 54.
    std::strcpy(address.sun_path, guard->socket_path().c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_GT(::write(fd, junk, std::strlen(junk)), 0);
    ::shutdown(fd, SHUT_WR);
    char reply[8];
    // A read of 0 means the other side closed without sending anything. Reply bytes would give a
    // positive count, and a sender could take them for an acknowledgement.
    EXPECT_EQ(::read(fd, reply, sizeof reply), 0) << "no confirmation for " << junk;
    ::close(fd);
  }
  // A genuine hand-over after the junk shows that the instance still serves, and the count of 1
  // below shows that no junk message reached the receiver.
  EXPECT_EQ(wait_exit(spawn_probe(folder.path, "secondary")), 0);
  ASSERT_TRUE(inbox.wait_for(1));
  EXPECT_EQ(inbox.received.size(), 1u);
}

// Returns a connected descriptor that the caller must close, or -1 when the connection is refused.
int connect_to(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(SingleInstanceTest, IdlePeersDoNotHoldUpARealHandOver) {
  for (int idle : {1, 300}) {
    Folder folder;
    auto claim = claim_instance(folder.path, kTestAppId, HandOver{{}, "/", ""});
    ASSERT_TRUE(claim.ok());
    auto& guard = std::get<std::unique_ptr<InstanceGuard>>(claim.value());
    Inbox inbox;
    guard->set_receiver(inbox.receiver());
    std::vector<int> peers;
    for (int i = 0; i < idle; ++i) {
      int fd = connect_to(guard->socket_path());
      // A refused connection is tolerated in the run with 300 peers; the test needs at least one
      // idle peer, not all of them.
      if (fd >= 0) peers.push_back(fd);
    }
    // A peer that started to talk and went quiet is as idle as one that never spoke.
    ASSERT_FALSE(peers.empty());
    // The eight bytes are the start of a valid message. The write side stays open, so the instance
    // cannot tell that nothing more will come.
    ASSERT_EQ(::write(peers.back(), "{\"args\":", 8), 8);

    // A second launch of this process (flock sees another open of the lock file as
    // another holder), so that no process start falls inside the time measured.
    const auto started = std::chrono::steady_clock::now();
    auto second = claim_instance(folder.path, kTestAppId, HandOver{{"--second"}, "/", ""});
    ASSERT_TRUE(second.ok()) << idle << " idle peers: " << second.error();
    EXPECT_TRUE(std::holds_alternative<HandedOver>(second.value()));
    ASSERT_TRUE(inbox.wait_for(1));
    // Well inside the idle peers' own patience (2 s): nobody waited for them.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms) << idle << " idle peers";
    EXPECT_EQ(inbox.received[0].args, std::vector<std::string>{"--second"});
    // The peers stay connected until here, so they were idle during the whole time measured.
    for (int fd : peers) ::close(fd);
  }
}

TEST(SingleInstanceTest, OversizedHandOversAreRefusedWithAClearError) {
  Folder folder;
  auto claim = claim_instance(folder.path, kTestAppId, HandOver{{}, "/", ""});
  ASSERT_TRUE(claim.ok());
  auto& guard = std::get<std::unique_ptr<InstanceGuard>>(claim.value());
  Inbox inbox;
  guard->set_receiver(inbox.receiver());

  // A second launch (flock sees another open of the lock file as another holder).
  auto second = claim_instance(folder.path, kTestAppId,
                               HandOver{{std::string(std::size_t{2} << 20, 'a')}, "/", ""}, 2s);
  // The argument alone is 2 << 20 = 2097152 bytes, twice the limit of 1048576 that the reply
  // further down names.
  ASSERT_FALSE(second.ok());
  EXPECT_NE(second.error().find("too large to hand over"), std::string::npos) << second.error();

  // A peer that sends too much anyway is told so before it is dropped.
  int fd = connect_to(guard->socket_path());
  ASSERT_GE(fd, 0);
  // Sending runs on its own thread so that the reply can be read meanwhile. If the test sent all 3
  // MiB before it read anything, both ends could wait for each other.
  std::thread writer([fd] {
    std::string junk(std::size_t{3} << 20, '[');
    for (std::size_t sent = 0; sent < junk.size();) {
      // The instance may close while data is still being sent. MSG_NOSIGNAL turns that into an
      // error return, which ends the loop, where SIGPIPE would kill the test process.
      auto n = ::send(fd, junk.data() + sent, junk.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
  });
  std::string reply;
  char buffer[256];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) reply.append(buffer, n);
  // The writer must be done before the descriptor is closed, because a closed number can be reused
  // for another file while the thread still sends to it.
  writer.join();
  ::close(fd);
  EXPECT_EQ(reply, "error: the hand-over is larger than 1048576 bytes\n");
  // Covers both attempts: neither the refused launch nor the oversized raw message may show up as
  // a delivery.
  EXPECT_TRUE(inbox.received.empty());
}

TEST(SingleInstanceTest, DiagnosticLaunchesRunBesideTheRunningInstance) {
  Folder folder;
  auto claim = claim_instance(folder.path, kTestAppId, HandOver{{}, "/", ""});
  ASSERT_TRUE(claim.ok());
  Inbox inbox;
  std::get<std::unique_ptr<InstanceGuard>>(claim.value())->set_receiver(inbox.receiver());
  auto beside = claim_instance(folder.path, kTestAppId, HandOver{{"--self-test"}, "/", ""}, 1s,
                               WhenRunning::kRunBeside);
  ASSERT_TRUE(beside.ok()) << beside.error();
  // This is the third possible outcome of a claim: the lock is held by another, yet nothing is
  // handed over and the caller may go on.
  EXPECT_TRUE(std::holds_alternative<RunningBeside>(beside.value()));
  // The hand-overs are served in turn: once a later launch's has arrived, one from the
  // diagnostic launch would have arrived before it.
  EXPECT_EQ(wait_exit(spawn_probe(folder.path, "secondary")), 0);
  ASSERT_TRUE(inbox.wait_for(1));
  ASSERT_EQ(inbox.received.size(), 1u) << "nothing was handed over by the diagnostic launch";
  EXPECT_EQ(inbox.received[0].args.front(), "ferrowin://auth?code=x");
  // With nobody running, a diagnostic launch becomes the instance itself.
  Folder empty;
  auto alone =
      claim_instance(empty.path, kTestAppId, HandOver{{}, "/", ""}, 1s, WhenRunning::kRunBeside);
  ASSERT_TRUE(alone.ok());
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<InstanceGuard>>(alone.value()));
}

TEST(SingleInstanceTest, FolderIsPrivate) {
  Folder base;
  // A runtime folder open to others is not used; the private temp folder is.
  fs::create_directory(base.path / "runtime");
  ::chmod((base.path / "runtime").c_str(), 0755);
  auto folder = single_instance_folder((base.path / "runtime").c_str(), base.path.c_str());
  ASSERT_TRUE(folder.ok()) << folder.error();
  // The fallback is named after the user id, so for user 1000 it is ferrowin-1000 below the temp
  // folder.
  EXPECT_EQ(folder.value(), (base.path / ("ferrowin-" + std::to_string(::getuid()))).string());
  struct stat info {};
  ASSERT_EQ(::stat(folder.value().c_str(), &info), 0);
  // The mask strips the file type and leaves the permission bits, which must be exactly rwx for
  // the owner and nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  ::chmod((base.path / "runtime").c_str(), 0700);
  // The same call now returns the runtime folder itself; only its mode changed, from 0755 to 0700.
  EXPECT_EQ(single_instance_folder((base.path / "runtime").c_str(), base.path.c_str()).value(),
            (base.path / "runtime").string());

  // A symlink planted where the temp folder goes is refused.
  Folder other;
  // The first call created this folder, and a link cannot be made under a name in use. fs::remove
  // deletes only an empty directory, so this also relies on nothing having been put there.
  fs::remove(base.path / ("ferrowin-" + std::to_string(::getuid())));
  fs::create_directory_symlink(other.path, base.path / ("ferrowin-" + std::to_string(::getuid())));
  // Without a runtime folder the temp one is the only choice. The link leads to a private folder
  // of the same user, so the refusal is due to the link and not to the target's mode.
  EXPECT_FALSE(single_instance_folder(nullptr, base.path.c_str()).ok());
}

}  // namespace
}  // namespace ferrowin
