/*
 * Tests four steps towards a service on this machine: reading its address from a URL, asking
 * whether a systemd socket unit already covers that address, finding the database path, and
 * starting the service with a listening socket handed over. The first three are tables or plain
 * calls on text and a fake environment. The last runs a real child process: the fixture writes a
 * Python script beside a pretend app, reserves a port, and the test reads back the JSON report the
 * script sends over that port. The environment map is shared by the tests, so those that read it
 * assign it first.
 */
#include "lib/local_service.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace ferrowin {
namespace {

namespace fs = std::filesystem;

// Read by fake_env at the moment of the call and kept from one test to the next, so a test sets
// its whole content rather than adding to it.
std::map<std::string, std::string> g_env;
std::optional<std::string> fake_env(const char* name) {
  auto it = g_env.find(name);
  if (it == g_env.end()) return std::nullopt;
  return it->second;
}

TEST(LocalServiceAddress, OnlyPlainHttpOnThisMachine) {
  struct Case {
    const char* url;
    const char* expected;  // nullptr: not a local service's address
  } cases[] = {
      {"http://127.0.0.1:8787", "127.0.0.1:8787"},
      {"http://localhost:18787/", "127.0.0.1:18787"},
      {"http://[::1]:9000", "[::1]:9000"},
      {"http://127.0.0.1", "127.0.0.1:80"},
      {"http://127.0.0.1:8787/base", "127.0.0.1:8787"},
      {"https://127.0.0.1:8787", nullptr},
      {"https://cloud.example.com", nullptr},
      {"http://cloud.example.com:8787", nullptr},
      {"http://127.0.0.2:8787", nullptr},
      {"http://127.0.0.1:0", nullptr},
      {"http://127.0.0.1:65536", nullptr},
      {"http://127.0.0.1:87x", nullptr},
      {"http://[::1", nullptr},
  };
  for (const auto& c : cases) {
    auto got = local_service_address(c.url);
    if (c.expected) {
      ASSERT_TRUE(got) << c.url;
      EXPECT_EQ(got->text(), c.expected) << c.url;
    } else {
      EXPECT_FALSE(got) << c.url;
    }
  }
}

TEST(LocalServiceAddress, TheSocketUnitCountsOnlyWhenLoadedAndListeningThere) {
  const LoopbackAddress address{"127.0.0.1", 8787};
  struct Case {
    const char* show;
    bool expected;
  } cases[] = {
      {"LoadState=loaded\nListen=127.0.0.1:8787 (Stream)\n", true},
      {"Listen=127.0.0.1:8787 (Stream)\nLoadState=loaded\n", true},
      {"LoadState=loaded\nListen=[::1]:8788 (Stream)\nListen=127.0.0.1:8787 (Stream)\n", true},
      {"LoadState=loaded\nListen=[::]:8787 (Stream)\n", true},
      {"LoadState=loaded\nListen=0.0.0.0:8787 (Stream)\n", true},
      {"LoadState=loaded\nListen=127.0.0.1:18787 (Stream)\n", false},
      {"LoadState=not-found\nListen=\n", false},
      {"LoadState=masked\nListen=127.0.0.1:8787 (Stream)\n", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(socket_unit_listens_at(c.show, address), c.expected) << c.show;
  }
}

TEST(LocalServiceDatabase, IsWhereTheServiceUnitKeepsIt) {
  // XDG_DATA_HOME wins when both variables are set; HOME alone leads to .local/share below it, and
  // with neither there is no path to give.
  g_env = {{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}};
  EXPECT_EQ(local_service_database(fake_env, "me.sorrelquint.ferrowin"),
            "/data/me.sorrelquint.ferrowin/local-cloud.sqlite");
  g_env = {{"HOME", "/home/u"}};
  EXPECT_EQ(local_service_database(fake_env, "me.sorrelquint.ferrowin"),
            "/home/u/.local/share/me.sorrelquint.ferrowin/local-cloud.sqlite");
  g_env.clear();
  EXPECT_FALSE(local_service_database(fake_env, "me.sorrelquint.ferrowin"));
}

// A stand-in for the installed service: it reports what it was given on the
// first connection to the socket it was handed, then waits to be stopped.
constexpr const char* kStandInService = R"(#!/usr/bin/env python3
import json, os, signal, socket, sys
listener = socket.socket(fileno=3)
report = {
    "argv": sys.argv[1:],
    "listen_pid": os.environ.get("LISTEN_PID"),
    "listen_fds": os.environ.get("LISTEN_FDS"),
    "listening": listener.getsockopt(socket.SOL_SOCKET, socket.SO_ACCEPTCONN),
}
connection, _ = listener.accept()
connection.sendall(json.dumps(report).encode())
connection.close()
signal.pause()
)";

class InstalledService : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array, and root can be taken
    // from it only after the call.
    char pattern[] = "/tmp/ferrowin-local-service-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
    fs::create_directories(root / "bin");
    // The temporary stream closes at the end of this statement, so the script is completely
    // written before anything runs it.
    std::ofstream(root / "bin/ferrowin-cloud") << kStandInService;
    // A file made by ofstream has no execute permission, and the script is started as a program.
    fs::permissions(root / "bin/ferrowin-cloud", fs::perms::owner_all);
    g_env = {{"XDG_DATA_HOME", (root / "data").string()}};
    reserve_port();
    // reserve_port returns nothing and leaves port at 0 when a step fails, so the failure is
    // caught here, before the URL is built.
    ASSERT_GT(port, 0);
    url = "http://127.0.0.1:" + std::to_string(port);
  }
  void TearDown() override {
    // TearDown also runs after a fatal failure in SetUp, when the socket may never have been made
    // and reservation is still -1.
    if (reservation >= 0) ::close(reservation);
    fs::remove_all(root);
  }

  // Keeps a free port of the kernel's choosing bound, without listening, for the whole
  // test: no other program is given it, and nothing answers there until the app listens
  // (the app binds with SO_REUSEADDR, which a bound socket that does not listen allows).
  void reserve_port() {
    // Close-on-exec keeps this descriptor out of the started service, whose open descriptors the
    // test compares with an exact set.
    reservation = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The order matters: SO_REUSEADDR has to be set before bind, and since sin_port is left at 0
    // the kernel picks the port during bind, so only getsockname afterwards can tell which one it
    // is.
    if (reservation < 0 ||
        ::setsockopt(reservation, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
        ::bind(reservation, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(reservation, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    port = ntohs(address.sin_port);
  }

  // Connects to the port; -1 when refused.
  int connect_to_port() const {
    // On success the caller owns the descriptor; read_all closes it.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  std::string read_all(int fd) const {
    std::string text;
    char buffer[4096];
    // read gives 0 once the peer has closed and a negative value on an error; both end the loop,
    // and whatever had arrived by then is returned.
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    ::close(fd);
    return text;
  }

  fs::path root;
  // Stays open until TearDown, so the port remains taken even after the service has stopped.
  int reservation = -1;
  int port = 0;
  std::string url;
};

TEST_F(InstalledService, StartsBesideTheAppWithTheSocketHandedOverAndEndsWithIt) {
  // No file named bin/ferrowin is ever created: the path serves to find ferrowin-cloud in the same
  // directory.
  auto child = ensure_local_service(url, "me.sorrelquint.ferrowin",
                                    (root / "bin/ferrowin").string(), fake_env);
  ASSERT_TRUE(child);
  // The app's socket already accepts: the page's first request waits in its
  // queue until the service takes it.
  int connection = connect_to_port();
  ASSERT_GE(connection, 0);
  // Blocks until the script has accepted the connection, sent its report and closed, so from here
  // on the script is known to be running.
  auto report = nlohmann::json::parse(read_all(connection));
  const auto database = root / "data/me.sorrelquint.ferrowin/local-cloud.sqlite";
  EXPECT_EQ(report["argv"], nlohmann::json::array({"--listen", "127.0.0.1:" + std::to_string(port),
                                                   "--db", database.string()}));
  // The socket activation convention: LISTEN_PID must name the receiving process itself, and the
  // descriptors passed start at 3, which is where the script looks.
  EXPECT_EQ(report["listen_pid"], std::to_string(child->pid()));
  EXPECT_EQ(report["listen_fds"], "1");
  // SO_ACCEPTCONN is 1 only on a listening socket, and the script never calls listen, so the app
  // must have done so before the handover.
  EXPECT_EQ(report["listening"], 1);
  // The script does not touch the database path, so the directory was made on the app's side.
  EXPECT_TRUE(fs::is_directory(database.parent_path()));
  // Nothing of the app's but the standard streams and the socket lives on in it.
  std::set<int> descriptors;
  // Listed after the report came in, so the exec is over and descriptors marked close-on-exec are
  // already gone.
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(child->pid()) + "/fd"))
    descriptors.insert(std::stoi(entry.path().filename().string()));
  EXPECT_EQ(descriptors, (std::set<int>{0, 1, 2, 3}));

  // Now that it answers, a later start leaves it be.
  EXPECT_FALSE(ensure_local_service(url, "me.sorrelquint.ferrowin",
                                    (root / "bin/ferrowin").string(), fake_env));

  // Copied first, because the child object no longer exists after the reset.
  const pid_t pid = child->pid();
  child.reset();
  // Signal 0 delivers nothing and only checks that the process exists. An ended but unreaped child
  // would still be found, so -1 shows that it was waited for as well.
  EXPECT_EQ(::kill(pid, 0), -1);  // stopped and reaped
  // The reservation still holds the port but does not listen, so a refusal means that the app's
  // and the service's listening sockets are both closed.
  EXPECT_EQ(connect_to_port(), -1);
}

TEST_F(InstalledService, NothingStartsWithoutAServiceBesideTheApp) {
  // The fixture's bin directory still holds a runnable service; it must not be picked up for an
  // app that lives in another directory.
  fs::create_directories(root / "elsewhere");
  EXPECT_FALSE(ensure_local_service(url, "me.sorrelquint.ferrowin",
                                    (root / "elsewhere/ferrowin").string(), fake_env));
  EXPECT_EQ(connect_to_port(), -1);
}

}  // namespace
}  // namespace ferrowin
