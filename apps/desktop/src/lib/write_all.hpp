#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace ferrowin {

// Writes every byte of `contents` to `fd`, going on after interrupted or short
// writes. Returns the system's reason when a write fails; the caller owns `fd`.
inline std::optional<std::string> write_all(int fd, std::string_view contents) {
  std::size_t written = 0;
  while (written < contents.size()) {
    auto n = ::write(fd, contents.data() + written, contents.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::string(n < 0 ? std::strerror(errno) : "nothing was written");
    written += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

}  // namespace ferrowin
