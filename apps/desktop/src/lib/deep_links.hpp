#pragma once

// Links of the application's URL scheme. They arrive as command-line arguments: those of
// the first launch are the links the application was started with; those of later
// launches are handed over and forwarded to the page while it runs.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/config.hpp"  // kDeepLinkScheme

namespace ferrowin {

// The page event that carries forwarded links (payload: a list of texts).
inline constexpr std::string_view kDeepLinkEvent = "deep-link://new-url";

bool is_deep_link(std::string_view argument);

// Calendar files opened with the application ("ferrowin invite.ics", a double-click in the
// file manager) travel as links too: "ferrowin://import?name=NAME&ics=TEXT", both
// percent-encoded. The host reads the file, since the page cannot reach the file system;
// a relative path is taken from `cwd` (the launch's working directory). Nothing for an
// argument that is not a readable .ics file of at most kMaxCalendarFileBytes.
inline constexpr std::size_t kMaxCalendarFileBytes = 50 * 1024 * 1024;
std::optional<std::string> calendar_file_link(std::string_view argument, const std::string& cwd);

// The arguments that are links of our scheme or calendar files, in order.
std::vector<std::string> deep_links_in(const std::vector<std::string>& arguments,
                                       const std::string& cwd = {});

class DeepLinks {
 public:
  // Receives the JSON text of a non-empty list of forwarded links.
  using Emit = std::function<void(std::string payload_json)>;

  explicit DeepLinks(std::vector<std::string> start_arguments);

  // The links the application was started with; empty when there were none.
  std::vector<std::string> start_links() const;
  // Forwards the links among a later launch's arguments. Returns how many there were.
  std::size_t forward(const std::vector<std::string>& arguments, const std::string& cwd = {});
  void set_emitter(Emit emit);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> start_;
  Emit emit_;
  std::vector<std::vector<std::string>> waiting_;
};

}  // namespace ferrowin
