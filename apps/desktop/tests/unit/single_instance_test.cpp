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

extern char** environ;

namespace ferrowin {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kTestAppId = "me.sorrelquint.ferrowin-test";

// A fresh private folder per test.
struct Folder {
  fs::path path;
  Folder() {
    char pattern[] = "/tmp/fw-si-XXXXXX";
    path = ::mkdtemp(pattern);
  }
  ~Folder() { fs::remove_all(path); }
};

// Runs this test binary again as a second process that claims the instance.
pid_t spawn_probe(const fs::path& folder, const char* mode) {
  std::string exe = fs::read_symlink("/proc/self/exe").string();
  std::string folder_env = "FERROWIN_SI_PROBE_FOLDER=" + folder.string();
  std::string mode_env = std::string("FERROWIN_SI_PROBE_MODE=") + mode;
  std::vector<std::string> env_strings = {folder_env, mode_env};
  for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
  std::vector<char*> env;
  for (auto& s : env_strings) env.push_back(s.data());
  env.push_back(nullptr);
  std::string filter = "--gtest_filter=SingleInstanceProbe.DISABLED_Claim";
  std::string also = "--gtest_also_run_disabled_tests";
  char* argv[] = {exe.data(), filter.data(), also.data(), nullptr};
  pid_t pid = -1;
  EXPECT_EQ(::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, env.data()), 0);
  return pid;
}

int wait_exit(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Inbox {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<HandOver> received;
  InstanceGuard::Receiver receiver() {
    return [this](HandOver h) {
      std::lock_guard lock(mutex);
      received.push_back(std::move(h));
      arrived.notify_all();
    };
  }
  bool wait_for(std::size_t count) {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, 5s, [&] { return received.size() >= count; });
  }
};

// The second process. Exit 0: handed over; 3: became the running instance; 4: failed.
TEST(SingleInstanceProbe, DISABLED_Claim) {
  const char* folder = std::getenv("FERROWIN_SI_PROBE_FOLDER");
  const char* mode = std::getenv("FERROWIN_SI_PROBE_MODE");
  if (!folder || !mode) GTEST_SKIP();
  auto claim = claim_instance(folder, kTestAppId,
                              HandOver{{"ferrowin://auth?code=x", "--verbose"}, "/srv/work"});
  if (!claim) std::_Exit(4);
  if (std::holds_alternative<HandedOver>(claim.value())) std::_Exit(0);
  if (std::string(mode) == "hold") {
    std::ofstream(std::string(folder) + "/held") << "yes";
    for (;;) std::this_thread::sleep_for(1s);
  }
  std::_Exit(3);
}

TEST(SingleInstanceTest, SocketNameFollowsTheApplicationIdentifier) {
  EXPECT_EQ(single_instance_socket_name("me.sorrelquint.ferrowin"),
            "me_sorrelquint_ferrowin_si.sock");
  EXPECT_EQ(single_instance_socket_name("me.sorrelquint.ferrowin-dev"),
            "me_sorrelquint_ferrowin_dev_si.sock");
}

TEST(SingleInstanceTest, SecondProcessHandsOverAndExitsZero) {
  Folder folder;
  auto claim = claim_instance(folder.path, kTestAppId, HandOver{{}, "/"});
  ASSERT_TRUE(claim.ok()) << claim.error();
  auto& guard = std::get<std::unique_ptr<InstanceGuard>>(claim.value());
  Inbox inbox;
  guard->set_receiver(inbox.receiver());

  EXPECT_EQ(wait_exit(spawn_probe(folder.path, "secondary")), 0);
  ASSERT_TRUE(inbox.wait_for(1));
  EXPECT_EQ(inbox.received[0], (HandOver{{"ferrowin://auth?code=x", "--verbose"}, "/srv/work"}));

  struct stat info {};
  ASSERT_EQ(::stat(guard->socket_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u) << "socket reachable by other users";
}

TEST(SingleInstanceTest, HandOversBeforeTheReceiverWaitForIt) {
  Folder folder;
  auto claim = claim_instance(folder.path, kTestAppId, HandOver{{}, "/"});
  ASSERT_TRUE(claim.ok());
  EXPECT_EQ(wait_exit(spawn_probe(folder.path, "secondary")), 0);
  Inbox inbox;
  std::get<std::unique_ptr<InstanceGuard>>(claim.value())->set_receiver(inbox.receiver());
  ASSERT_TRUE(inbox.wait_for(1));
  EXPECT_EQ(inbox.received[0].args.front(), "ferrowin://auth?code=x");
}

TEST(SingleInstanceTest, CrashedInstanceLeavesAStaleSocketThatIsReplaced) {
  Folder folder;
  pid_t holder = spawn_probe(folder.path, "hold");
  for (int i = 0; i < 500 && !fs::exists(folder.path / "held"); ++i)
    std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(fs::exists(folder.path / "held"));
  auto socket = folder.path / single_instance_socket_name(kTestAppId);
  ::kill(holder, SIGKILL);
  wait_exit(holder);
  ASSERT_TRUE(fs::exists(socket)) << "a crash leaves its socket behind";

  auto claim = claim_instance(folder.path, kTestAppId, HandOver{{}, "/"}, 300ms);
  ASSERT_TRUE(claim.ok()) << claim.error();
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<InstanceGuard>>(claim.value()));
  Inbox inbox;
  std::get<std::unique_ptr<InstanceGuard>>(claim.value())->set_receiver(inbox.receiver());
  EXPECT_EQ(wait_exit(spawn_probe(folder.path, "secondary")), 0);
  EXPECT_TRUE(inbox.wait_for(1));
}

TEST(SingleInstanceTest, ClosingTheRunningInstanceLetsTheNextLaunchRun) {
  Folder folder;
  {
    auto claim = claim_instance(folder.path, kTestAppId, HandOver{{}, "/"});
    ASSERT_TRUE(claim.ok());
  }
  EXPECT_FALSE(fs::exists(folder.path / single_instance_socket_name(kTestAppId)));
  EXPECT_EQ(wait_exit(spawn_probe(folder.path, "secondary")), 3);
}

TEST(SingleInstanceTest, ForeignMessagesAreIgnored) {
  Folder folder;
  auto claim = claim_instance(folder.path, kTestAppId, HandOver{{}, "/"});
  ASSERT_TRUE(claim.ok());
  auto& guard = std::get<std::unique_ptr<InstanceGuard>>(claim.value());
  Inbox inbox;
  guard->set_receiver(inbox.receiver());
  for (const char* junk : {"not json", R"({"args":"x","cwd":"/"})", R"({"args":[1],"cwd":"/"})"}) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, guard->socket_path().c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_GT(::write(fd, junk, std::strlen(junk)), 0);
    ::shutdown(fd, SHUT_WR);
    char reply[8];
    EXPECT_EQ(::read(fd, reply, sizeof reply), 0) << "no confirmation for " << junk;
    ::close(fd);
  }
  EXPECT_EQ(wait_exit(spawn_probe(folder.path, "secondary")), 0);
  ASSERT_TRUE(inbox.wait_for(1));
  EXPECT_EQ(inbox.received.size(), 1u);
}

TEST(SingleInstanceTest, FolderIsPrivate) {
  Folder base;
  // A runtime folder open to others is not used; the private temp folder is.
  fs::create_directory(base.path / "runtime");
  ::chmod((base.path / "runtime").c_str(), 0755);
  auto folder = single_instance_folder((base.path / "runtime").c_str(), base.path.c_str());
  ASSERT_TRUE(folder.ok()) << folder.error();
  EXPECT_EQ(folder.value(), (base.path / ("ferrowin-" + std::to_string(::getuid()))).string());
  struct stat info {};
  ASSERT_EQ(::stat(folder.value().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  ::chmod((base.path / "runtime").c_str(), 0700);
  EXPECT_EQ(single_instance_folder((base.path / "runtime").c_str(), base.path.c_str()).value(),
            (base.path / "runtime").string());

  // A symlink planted where the temp folder goes is refused.
  Folder other;
  fs::remove(base.path / ("ferrowin-" + std::to_string(::getuid())));
  fs::create_directory_symlink(other.path, base.path / ("ferrowin-" + std::to_string(::getuid())));
  EXPECT_FALSE(single_instance_folder(nullptr, base.path.c_str()).ok());
}

}  // namespace
}  // namespace ferrowin
