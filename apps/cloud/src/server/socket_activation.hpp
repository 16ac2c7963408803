#pragma once
// systemd socket activation: a service started for a listening socket finds it
// as descriptor 3, announced by LISTEN_PID and LISTEN_FDS.
#include <optional>

namespace ferrowin::cloud::server {

// The listening socket this process was started with, or nothing. Clears the
// variables so that children do not take the socket for theirs.
std::optional<int> activated_socket();

}  // namespace ferrowin::cloud::server
