#pragma once

// Links of the application's URL scheme. They arrive as command-line arguments: those of
// the first launch are the links the application was started with; those of later
// launches are handed over and forwarded to the page while it runs.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "lib/config.hpp"  // kDeepLinkScheme

namespace ferrowin {

// The page event that carries forwarded links (payload: a list of texts).
inline constexpr std::string_view kDeepLinkEvent = "deep-link://new-url";

bool is_deep_link(std::string_view argument);
// The arguments that are links of our scheme, in order.
std::vector<std::string> deep_links_in(const std::vector<std::string>& arguments);

class DeepLinks {
 public:
  // Receives the JSON text of a non-empty list of forwarded links.
  using Emit = std::function<void(std::string payload_json)>;

  explicit DeepLinks(std::vector<std::string> start_arguments);

  // The links the application was started with; empty when there were none.
  std::vector<std::string> start_links() const;
  // Forwards the links among a later launch's arguments. Returns how many there were.
  std::size_t forward(const std::vector<std::string>& arguments);
  void set_emitter(Emit emit);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> start_;
  Emit emit_;
  std::vector<std::vector<std::string>> waiting_;
};

}  // namespace ferrowin
