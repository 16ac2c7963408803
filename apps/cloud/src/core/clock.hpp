#pragma once
// The service's notion of "now". Tests and the local test surface freeze or shift it;
// everything time-dependent (expiry, sync stamps, demo dates) reads it from here.
// Safe to use from several threads.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace ferrowin::cloud {

class ServiceClock {
 public:
  using time_point = std::chrono::system_clock::time_point;

  time_point now() const {
    std::lock_guard lock(mutex_);
    if (frozen_) return *frozen_;
    return std::chrono::system_clock::now() + offset_;
  }
  std::int64_t now_ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count();
  }
  // Sets the clock to `at`; a frozen clock stays there until moved again.
  void set(time_point at, bool frozen) {
    std::lock_guard lock(mutex_);
    if (frozen) {
      frozen_ = at;
      offset_ = {};
    } else {
      frozen_.reset();
      offset_ = std::chrono::duration_cast<std::chrono::system_clock::duration>(
          at - std::chrono::system_clock::now());
    }
  }
  void advance(std::chrono::milliseconds by) {
    std::lock_guard lock(mutex_);
    if (frozen_) {
      *frozen_ += by;
    } else {
      offset_ += by;
    }
  }
  void reset() {
    std::lock_guard lock(mutex_);
    frozen_.reset();
    offset_ = {};
  }
  bool frozen() const {
    std::lock_guard lock(mutex_);
    return frozen_.has_value();
  }

 private:
  mutable std::mutex mutex_;
  std::optional<time_point> frozen_;
  std::chrono::system_clock::duration offset_{};
};

}  // namespace ferrowin::cloud
