#pragma once

// One running copy per user. The first launch holds an flock-ed lock file and listens on a
// Unix socket beside it, in a folder only the user can enter; a later launch finds the
// lock taken, hands its arguments and working directory over the socket and ends. The
// kernel drops the lock when its holder dies, so a socket left by a crash is stale by
// definition and the next first launch replaces it.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/commands_outcome.hpp"

namespace ferrowin {

inline constexpr std::string_view kApplicationId = "me.sorrelquint.ferrowin";

struct HandOver {
  std::vector<std::string> args;
  std::string cwd;
  // The launching environment's activation token (XDG_ACTIVATION_TOKEN on
  // Wayland), so the running instance may raise its window; empty without one.
  std::string activation_token;
  bool operator==(const HandOver&) const = default;
};

// The identifier with "." and "-" replaced by "_", then "_si.sock".
std::string single_instance_socket_name(std::string_view app_id);

// $XDG_RUNTIME_DIR when it is a private folder of ours, else "<temp>/ferrowin-<uid>",
// created with mode 0700 and checked to be ours and private.
Outcome<std::string> single_instance_folder(const char* xdg_runtime_dir, const char* tmpdir);

// The first launch's hold on the instance. Hand-overs are received on a thread of its own
// and passed to the receiver; those that arrive before a receiver is set wait for it.
class InstanceGuard {
 public:
  using Receiver = std::function<void(HandOver)>;
  virtual ~InstanceGuard() = default;
  virtual void set_receiver(Receiver receiver) = 0;
  virtual const std::string& socket_path() const = 0;
};

struct HandedOver {};
// Another instance runs and this launch was asked to run beside it rather than hand over.
struct RunningBeside {};
using Claim = std::variant<std::unique_ptr<InstanceGuard>, HandedOver, RunningBeside>;

enum class WhenRunning {
  kHandOver,   // an ordinary launch: give `mine` to the running instance
  kRunBeside,  // a diagnostic launch (self-test, automation): run anyway, on its own
};

// Becomes the running instance, or hands `mine` to the one that runs. A failure means the
// running instance could not be reached, refused the hand-over (too large), or the folder
// is unusable. Hand-overs larger than 1 MiB are refused before anything is sent.
Outcome<Claim> claim_instance(const std::string& folder, std::string_view app_id,
                              const HandOver& mine,
                              std::chrono::milliseconds patience = std::chrono::seconds(5),
                              WhenRunning when_running = WhenRunning::kHandOver);

}  // namespace ferrowin
