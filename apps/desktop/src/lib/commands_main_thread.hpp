#pragma once

#include <functional>
#include <optional>
#include <string>

namespace ferrowin {

// Posting work to the thread that runs the event loop, from any thread.
class MainThread {
 public:
  virtual ~MainThread() = default;
  // Queues `work`; returns the reason when the loop no longer accepts work.
  virtual std::optional<std::string> post(std::function<void()> work) = 0;
};

}  // namespace ferrowin
