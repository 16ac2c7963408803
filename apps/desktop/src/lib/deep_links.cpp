/*
 * Picks links of the application's scheme out of command-line arguments and hands those of later
 * launches to an emitter callback as JSON. Until a callback is set, forward queues the links, and
 * set_emitter takes over that queue. The mutex guards the callback and the queue, as launches and
 * page set-up may overlap.
 */
#include "lib/deep_links.hpp"

#include <nlohmann/json.hpp>

#include "lib/json_text.hpp"
#include "lib/opener.hpp"

namespace ferrowin {

// Something must follow the scheme and its colon: a bare "ferrowin:" leaves an empty rest and is
// refused.
bool is_deep_link(std::string_view argument) {
  return address_scheme(argument) == kDeepLinkScheme &&
         argument.substr(kDeepLinkScheme.size() + 1).size() > 0;
}

std::vector<std::string> deep_links_in(const std::vector<std::string>& arguments) {
  std::vector<std::string> links;
  for (const auto& argument : arguments) {
    // Arguments are bytes; the page receives them as JSON text.
    if (is_deep_link(argument)) links.push_back(valid_utf8(argument));
  }
  return links;
}

DeepLinks::DeepLinks(std::vector<std::string> start_arguments)
    : start_(deep_links_in(start_arguments)) {}

std::vector<std::string> DeepLinks::start_links() const {
  std::lock_guard lock(mutex_);
  return start_;
}

std::size_t DeepLinks::forward(const std::vector<std::string>& arguments) {
  auto links = deep_links_in(arguments);
  if (links.empty()) return 0;
  Emit emit;
  {
    std::lock_guard lock(mutex_);
    // Links that arrive before the page can listen wait rather than get lost.
    if (!emit_) {
      // Each launch stays a list of its own; the links count as forwarded even though they only
      // wait.
      waiting_.push_back(links);
      return links.size();
    }
    // Copied so that the callback runs without the lock and may call back into this object without
    // deadlock.
    emit = emit_;
  }
  emit(json_text(nlohmann::json(links)));
  return links.size();
}

void DeepLinks::set_emitter(Emit emit) {
  std::vector<std::vector<std::string>> waiting;
  {
    std::lock_guard lock(mutex_);
    emit_ = std::move(emit);
    // Emptying the queue under the same lock that installs the callback leaves no gap in which a
    // concurrent forward could strand its links.
    waiting.swap(waiting_);
  }
  for (const auto& links : waiting) emit_(json_text(nlohmann::json(links)));
}

}  // namespace ferrowin
