#pragma once
// Switches the local test surface flips to reach every client branch. Owned by the
// service instance; defaults are what a healthy hosted service would report.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace ferrowin::cloud {

struct Knobs {
  bool push = true;
  bool degraded = false;
  bool maps = true;
  bool jp_transit = true;
  // How a sign-in of an identity owned by another user resolves: "" picks by the
  // situation, or "error", "move", "409".
  std::string other_user_outcome;
  // The narrative service: false answers 503; narratives per user per local day.
  bool ai_available = true;
  int review_quota_per_day = 3;
  // Quick add: uses per user and local day, the largest decoded image, how images
  // are read ("off", "canned" or "ocr"; empty picks "ocr" when the engine is built
  // in) and whether every draft is marked as a fallback parse.
  int quickadd_quota_per_day = 50;
  std::size_t max_image_bytes = 4 * 1024 * 1024;
  std::string vision;
  bool quickadd_fallback = false;
};

// Receives the consequences of committed changes: live-sync notices and socket
// shutdowns. The network layer implements it; tests record the calls.
class ChangeSink {
 public:
  virtual ~ChangeSink() = default;
  virtual void changed(const std::string& user_id) = 0;
  virtual void session_revoked(const std::string& token_hash) = 0;
  virtual void drop_all() = 0;
  // A message of its own for each of the user's sockets, sent at once.
  virtual void send(const std::string& user_id, const std::string& message) {
    (void)user_id;
    (void)message;
  }
  // Runs `work` on the service's thread after `delay`; without a loop to wait
  // on, at once.
  virtual void later(std::chrono::milliseconds delay, std::function<void()> work) {
    (void)delay;
    work();
  }
};

}  // namespace ferrowin::cloud
