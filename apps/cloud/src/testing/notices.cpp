/*
 * Counts each change notice as it is reported, then passes it to the next sink or, while holding,
 * keeps it as a closure for release() to run. The next sink is called outside the mutex, so work
 * it runs may report back through the gate without deadlock.
 */
#include "testing/notices.hpp"

namespace ferrowin::cloud::testing {

void NoticeGate::changed(const std::string& user_id) {
  {
    std::lock_guard lock(mutex_);
    ++counts_[user_id];
    if (holding_) {
      kept_.emplace_back([this, user_id] { next_.changed(user_id); });
      return;
    }
  }
  next_.changed(user_id);
}

void NoticeGate::later(std::chrono::milliseconds delay, std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    if (holding_) {
      kept_.emplace_back(
          [this, delay, work = std::move(work)]() mutable { next_.later(delay, std::move(work)); });
      return;
    }
  }
  next_.later(delay, std::move(work));
}

void NoticeGate::hold() {
  std::lock_guard lock(mutex_);
  holding_ = true;
}

void NoticeGate::release() {
  std::vector<std::function<void()>> kept;
  {
    std::lock_guard lock(mutex_);
    holding_ = false;
    kept.swap(kept_);
  }
  for (auto& pass_on : kept) pass_on();
}

void NoticeGate::reset() {
  // release() locks the mutex itself, so it has to finish before the lock below is taken.
  release();
  std::lock_guard lock(mutex_);
  counts_.clear();
}

nlohmann::json NoticeGate::describe() const {
  std::lock_guard lock(mutex_);
  nlohmann::json changed = nlohmann::json::object();
  for (const auto& [user, n] : counts_) changed[user] = n;
  return {{"holding", holding_}, {"changed", changed}, {"kept", kept_.size()}};
}

}  // namespace ferrowin::cloud::testing
