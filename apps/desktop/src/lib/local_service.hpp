#pragma once

// The local cloud service, started by the app when nothing answers at its
// address: right after the package is installed the systemd user socket only
// listens from the next login on, and some sessions have no user manager.
//
// ensure_local_service, before the window and its page exist:
// - does nothing unless the address is plain http on this machine and refuses
//   a connection (a loopback connect answers at once either way, so an
//   answering service costs no time);
// - asks the user manager to start ferrowin-cloud.socket when it knows that
//   socket at this address; the service then outlives the app, as after a
//   login;
// - else starts the ferrowin-cloud installed beside the app as a child that
//   ends with it. The app binds the listening socket itself and hands it over
//   the way systemd's socket activation does, so the page's first request waits
//   in the socket's queue while the service starts instead of being refused:
//   no wait for readiness is needed, and the page never sees the service down
//   because it was still coming up.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/config.hpp"

namespace ferrowin {

struct LoopbackAddress {
  std::string host;  // "127.0.0.1" or "::1"
  std::uint16_t port = 0;
  std::string text() const;  // "127.0.0.1:8787", "[::1]:8787"
  bool operator==(const LoopbackAddress&) const = default;
};

// Where the service for `url` listens: only for plain http to this machine.
std::optional<LoopbackAddress> local_service_address(std::string_view url);

// Whether `show`, the output of `systemctl --user show --property=LoadState
// --property=Listen <socket>`, is a loaded socket that listens at `address`.
bool socket_unit_listens_at(std::string_view show, const LoopbackAddress& address);

// The service unit's database: ${XDG_DATA_HOME:-$HOME/.local/share}/<app id>/local-cloud.sqlite.
std::optional<std::string> local_service_database(EnvLookup env, std::string_view app_id);

// A service started as a child of the app. It gets SIGTERM when the app dies
// in any way (PR_SET_PDEATHSIG) and when this object goes: then it has 5 s to
// end before it is killed.
class LocalServiceChild {
 public:
  explicit LocalServiceChild(pid_t pid) : pid_(pid) {}
  ~LocalServiceChild();
  LocalServiceChild(const LocalServiceChild&) = delete;
  LocalServiceChild& operator=(const LocalServiceChild&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

// Starts the service `url` needs, as above, and says so in one line on
// standard error. Returns the child when it started one.
std::unique_ptr<LocalServiceChild> ensure_local_service(std::string_view url,
                                                        std::string_view app_id,
                                                        const std::string& own_executable,
                                                        EnvLookup env = process_env);

}  // namespace ferrowin
