#pragma once
// Stands between the service and its live-sync hub while the test surface is on.
// It counts the change notices reported for each user, so that a test can tell a
// change that was never announced from one whose notice is still on its way; and
// while held it keeps the notices, and the work the service would run later,
// until the test lets them go, so that a test decides when they reach the hub
// instead of racing the hub's coalescing window or a timer.
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/knobs.hpp"

namespace ferrowin::cloud::testing {

class NoticeGate : public ChangeSink {
 public:
  explicit NoticeGate(ChangeSink& next) : next_(next) {}

  void changed(const std::string& user_id) override;
  void session_revoked(const std::string& token_hash) override {
    next_.session_revoked(token_hash);
  }
  void drop_all() override { next_.drop_all(); }
  void send(const std::string& user_id, const std::string& message) override {
    next_.send(user_id, message);
  }
  // Held work is scheduled on release with its whole delay, counted from then.
  void later(std::chrono::milliseconds delay, std::function<void()> work) override;

  void hold();
  // Stops holding and passes on what was kept, in the order it came. Passed on
  // from one thread in one go, a burst of notices reaches the hub well inside
  // one of its windows.
  void release();
  // Releases, and forgets the counts.
  void reset();
  // {holding, changed: {userId: notices reported since the last reset}, kept}.
  nlohmann::json describe() const;

 private:
  ChangeSink& next_;
  mutable std::mutex mutex_;
  bool holding_ = false;
  std::vector<std::function<void()>> kept_;
  std::map<std::string, int, std::less<>> counts_;
};

}  // namespace ferrowin::cloud::testing
