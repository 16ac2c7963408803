#pragma once

// Posting system notifications and asking for permission, each wait on the notification
// centre bounded by its own time-out. Every operation blocks its calling (pool) thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "lib/commands_outcome.hpp"

namespace ferrowin {

enum class NotificationAuthorization : std::int32_t {
  kNotDetermined = 0,
  kDenied = 1,
  kAuthorized = 2,
  kProvisional = 3,
  kEphemeral = 4,
};

// One notification as posted: delivered at once, no sound, no badge, no category.
struct NotificationRequest {
  std::string identifier;
  std::string title;
  std::optional<std::string> body;  // set only when not empty
  // The page's name for the notification; a click on it is reported with this tag.
  std::optional<std::string> tag;
};

// The system's notification centre. Each call answers through its callback at most once,
// on a thread of the centre's choosing; a callback dropped unanswered counts as no answer.
class NotificationCentre {
 public:
  // Yes/no, or the error's description.
  using AuthorizationAnswer = std::variant<bool, std::string>;

  virtual ~NotificationCentre() = default;
  virtual void request_authorization(std::function<void(AuthorizationAnswer)> done) = 0;
  virtual void notification_settings(std::function<void(NotificationAuthorization)> done) = 0;
  // `done` receives the error's description, or nothing when the centre took the request.
  virtual void add(const NotificationRequest& request,
                   std::function<void(std::optional<std::string>)> done) = 0;
};

struct NotificationTiming {
  std::chrono::milliseconds permission{180000};
  std::chrono::milliseconds settings{5000};
  std::chrono::milliseconds posting{5000};
};

inline constexpr const char* kUnbundled = "unbundled";
inline constexpr const char* kUnavailable = "unavailable";
inline constexpr const char* kNotificationDenied = "denied";
inline constexpr const char* kPermissionTimedOut = "timed out waiting for the permission dialog";
inline constexpr const char* kSettingsTimedOut = "timed out reading notification settings";
inline constexpr const char* kPostingTimedOut = "timed out posting the notification";

// True when the executable at `exe_path` runs from an installed prefix, that is
// <prefix>/bin/<name> with <prefix>/share/applications/<app id>.desktop present.
bool is_installed_build(const std::string& exe_path,
                        const std::function<bool(const std::string&)>& file_exists);

class NotificationService {
 public:
  using BundleCheck = std::function<bool()>;
  using CentreSource = std::function<std::shared_ptr<NotificationCentre>()>;

  NotificationService(BundleCheck bundled, CentreSource current_centre,
                      NotificationTiming timing = {});

  Status ensure_bundled() const;
  // "granted" or "denied", or an error text.
  Outcome<std::string> request_permission() const;
  Status send(const std::string& title, const std::string& body, const std::string& identifier,
              const std::optional<std::string>& tag = std::nullopt) const;
  Outcome<NotificationAuthorization> authorization_status_blocking(
      NotificationCentre& centre) const;

  // The shell's own notification facility: the page's fall-back path. Served by the same
  // centre, but usable by development builds too.
  bool shell_permission_granted() const;
  std::string shell_request_permission() const;
  Status shell_notify(const std::string& title, const std::string& body,
                      const std::optional<std::string>& tag = std::nullopt) const;

 private:
  Status post(NotificationCentre& centre, NotificationRequest request) const;

  BundleCheck bundled_;
  CentreSource current_centre_;
  NotificationTiming timing_;
};

}  // namespace ferrowin
