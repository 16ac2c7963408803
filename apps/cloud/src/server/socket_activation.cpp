/*
 * Takes over a listening socket handed in at start-up, reading the announcement from the
 * environment and accepting it only if it is addressed to this process. The variables are read
 * before they are cleared, and cleared even when the socket is refused, so a second call finds
 * nothing.
 */
#include "server/socket_activation.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace ferrowin::cloud::server {

namespace {

constexpr int kFirstPassedDescriptor = 3;

std::optional<long> number_from(const char* variable) {
  const char* text = std::getenv(variable);
  if (!text) return std::nullopt;
  std::string_view view(text);
  long value = 0;
  auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  // The whole text must be a number: "3x" stops before its end and is refused, as is empty text.
  if (error != std::errc() || end != view.data() + view.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<int> activated_socket() {
  auto pid = number_from("LISTEN_PID");
  auto count = number_from("LISTEN_FDS");
  ::unsetenv("LISTEN_PID");
  ::unsetenv("LISTEN_FDS");
  ::unsetenv("LISTEN_FDNAMES");
  if (!pid || !count || *pid != static_cast<long>(::getpid()) || *count < 1) return std::nullopt;
  int fd = kFirstPassedDescriptor;
  int listening = 0;
  socklen_t size = sizeof listening;
  // Only a listening stream socket can be served; anything else is a misconfigured unit.
  if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) {
    return std::nullopt;
  }
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

}  // namespace ferrowin::cloud::server
