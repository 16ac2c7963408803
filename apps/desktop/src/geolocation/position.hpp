#pragma once

// The current position, read from the system's location service one step at a time on
// the main thread while the calling pool thread waits, polls and keeps the deadline.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "lib/commands_main_thread.hpp"
#include "lib/commands_outcome.hpp"

namespace ferrowin {

struct Position {
  double lat = 0;
  double lng = 0;
  bool operator==(const Position&) const = default;
};

// Authorization as the location service reports it.
enum class LocationAuthorization : std::int32_t {
  kNotDetermined = 0,
  kRestricted = 1,
  kDenied = 2,
  kAuthorizedAlways = 3,
  kAuthorizedWhenInUse = 4,
};

// The system's location manager. Used on the main thread only.
class LocationManager {
 public:
  virtual ~LocationManager() = default;
  virtual LocationAuthorization authorization_status() = 0;
  virtual void request_when_in_use_authorization() = 0;
  virtual void start_updating_location() = 0;
  virtual void stop_updating_location() = 0;
  // The last location the manager holds, however old.
  virtual std::optional<Position> location() = 0;
};

// Holds the one location manager, created on first use and kept for the process.
// Confined to the main thread, so it needs no lock.
class ManagerCell {
 public:
  using Factory = std::function<std::unique_ptr<LocationManager>()>;
  explicit ManagerCell(Factory factory) : factory_(std::move(factory)) {}

  LocationManager& get() {
    if (!manager_) manager_ = factory_();
    return *manager_;
  }

 private:
  Factory factory_;
  std::unique_ptr<LocationManager> manager_;
};

struct PollTiming {
  std::chrono::milliseconds step_timeout{3000};
  std::chrono::milliseconds deadline{30000};
  std::chrono::milliseconds interval{400};
};

inline constexpr const char* kPositionDenied = "denied";
inline constexpr const char* kPositionTimeout = "timeout";

// Blocks the calling (pool) thread for the whole start, poll and stop sequence.
Outcome<Position> poll_position(MainThread& main, std::shared_ptr<ManagerCell> cell,
                                const PollTiming& timing = {});

}  // namespace ferrowin
