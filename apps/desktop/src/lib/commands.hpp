#pragma once

// The native commands the page may invoke. Dispatch never blocks: each command runs as a
// task on the runtime, its waits on the operating system on the blocking pool, and its
// single answer goes through the invocation's ReplyGuard.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "geolocation/position.hpp"
#include "lib/command_router.hpp"
#include "lib/commands_outcome.hpp"
#include "lib/commands_runtime.hpp"
#include "notifications/notification_service.hpp"

namespace ferrowin {

inline constexpr const char* kGetCurrentPosition = "get_current_position";
inline constexpr const char* kSendNativeNotification = "send_native_notification";
// The event the page receives, with `{ tag }`, when a tagged notification is clicked.
inline constexpr const char* kNotificationActivatedEvent = "notification:activated";
inline constexpr const char* kRequestNotificationPermission = "request_notification_permission";

// "nudge-" + whole nanoseconds since the Unix epoch; 0 for a clock set before it.
std::string nudge_identifier(std::chrono::system_clock::time_point now);

// The shell's text for a bad argument, e.g. "invalid args `body` for command
// `send_native_notification`: command send_native_notification missing required key body".
std::string invalid_args_text(std::string_view command, std::string_view key,
                              std::string_view reason);
// Reads a required text argument, or the argument error.
Outcome<std::string> required_text(const nlohmann::json& args, std::string_view command,
                                   std::string_view key);

struct CommandServices {
  // Blocking; run on the blocking pool.
  std::function<Outcome<Position>()> poll_position;
  std::shared_ptr<const NotificationService> notifications;
  std::function<std::chrono::system_clock::time_point()> clock = [] {
    return std::chrono::system_clock::now();
  };
};

// Serves the three host commands plus whatever shell operations are added to it; every
// other name is refused as unknown, so the page can reach nothing outside this table.
class HostCommandRouter final : public CommandRouter {
 public:
  // Runs on the main thread with the parsed arguments; must not block.
  using Handler = std::function<void(const nlohmann::json& args, ReplyGuard reply)>;

  HostCommandRouter(std::shared_ptr<TaskRuntime> runtime, CommandServices services);

  void dispatch(std::string_view name, std::string_view args_json, ReplyGuard reply) override;
  // The host's own hook: false when `name` is not one of the three commands.
  bool dispatch_command(std::string_view name, const nlohmann::json& args, ReplyGuard& reply);

  void add(std::string name, Handler handler);
  TaskRuntime& runtime() { return *runtime_; }

 private:
  std::shared_ptr<TaskRuntime> runtime_;
  CommandServices services_;
  std::map<std::string, Handler, std::less<>> extra_;
};

// Answers `reply` from an outcome holding JSON.
void answer(ReplyGuard& reply, const Outcome<nlohmann::json>& outcome);

}  // namespace ferrowin
