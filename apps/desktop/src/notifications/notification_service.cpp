/*
 * Turns the callback-based notification centre into blocking calls. Each exchange opens a one-shot
 * channel, gives the sending end to the centre's callback and waits on the receiving end for a
 * limited time. request_permission and send first require an installed build and report why they
 * failed. The shell_ methods skip that check, and the two that deal with permission fold every
 * failure into "not granted".
 */
#include "notification_service.hpp"

#include <chrono>
#include <filesystem>
#include <utility>

#include "lib/commands_channel.hpp"

namespace ferrowin {

namespace {

constexpr const char* kDesktopEntry = "share/applications/me.sorrelquint.ferrowin.desktop";

// The suffix is the clock's nanoseconds since the epoch, so a reading of 42 would give "shell-42".
std::string shell_identifier() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return "shell-" +
         std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

}  // namespace

// Works on the path's text alone and leaves links unresolved. For /opt/ferrowin/bin/ferrowin the
// prefix is /opt/ferrowin, and the desktop entry is looked for below it.
bool is_installed_build(const std::string& exe_path,
                        const std::function<bool(const std::string&)>& file_exists) {
  if (exe_path.empty()) return false;
  std::filesystem::path exe(exe_path);
  auto bin = exe.parent_path();
  if (bin.filename() != "bin") return false;
  auto prefix = bin.parent_path();
  // A relative "bin/ferrowin" ends here, since nothing is left in front of bin.
  if (prefix.empty()) return false;
  return file_exists((prefix / kDesktopEntry).string());
}

NotificationService::NotificationService(BundleCheck bundled, CentreSource current_centre,
                                         NotificationTiming timing)
    : bundled_(std::move(bundled)), current_centre_(std::move(current_centre)), timing_(timing) {}

// A service built with an empty check counts as unbundled.
Status NotificationService::ensure_bundled() const {
  if (bundled_ && bundled_()) return succeed();
  return fail(kUnbundled);
}

Outcome<std::string> NotificationService::request_permission() const {
  if (!ensure_bundled()) return fail(kUnbundled);
  auto centre = current_centre_();
  auto [sender, receiver] = one_shot<NotificationCentre::AuthorizationAnswer>();
  centre->request_authorization([sender](NotificationCentre::AuthorizationAnswer answer) {
    sender->send(std::move(answer));
  });
  // The callback now holds the only sender. If the centre drops it unanswered, the channel's
  // sending side goes away instead of being kept alive here during the wait.
  sender.reset();
  auto answer = receiver.recv_timeout(timing_.permission);
  if (!answer) return fail(kPermissionTimedOut);
  // The centre's own error text is not passed on; callers see just "unavailable".
  if (std::holds_alternative<std::string>(answer.value())) return fail(kUnavailable);
  return std::string(std::get<bool>(answer.value()) ? "granted" : "denied");
}

// The result is an error only when no answer came; kDenied and kNotDetermined are ordinary values
// that the caller must judge.
Outcome<NotificationAuthorization> NotificationService::authorization_status_blocking(
    NotificationCentre& centre) const {
  auto [sender, receiver] = one_shot<NotificationAuthorization>();
  centre.notification_settings(
      [sender](NotificationAuthorization status) { sender->send(status); });
  sender.reset();
  auto status = receiver.recv_timeout(timing_.settings);
  if (!status) return fail(kSettingsTimedOut);
  return status;
}

Status NotificationService::post(NotificationCentre& centre, NotificationRequest request) const {
  // The inner optional is the centre's error; the outer one is "an answer arrived".
  auto [sender, receiver] = one_shot<std::optional<std::string>>();
  centre.add(request,
             [sender](std::optional<std::string> error) { sender->send(std::move(error)); });
  sender.reset();
  auto answer = receiver.recv_timeout(timing_.posting);
  if (!answer) return fail(kPostingTimedOut);
  // The prefix marks an error from the centre itself, as opposed to the time-out text above.
  if (answer.value()) return fail("notification failed: " + *answer.value());
  return succeed();
}

// Checks run from cheapest to last: build, then authorization, then posting. The two waits follow
// one another, so the longest delay is the sum of the settings and posting limits.
Status NotificationService::send(const std::string& title, const std::string& body,
                                 const std::string& identifier,
                                 const std::optional<std::string>& tag) const {
  if (!ensure_bundled()) return fail(kUnbundled);
  auto centre = current_centre_();
  auto status = authorization_status_blocking(*centre);
  if (!status) return fail(status.error());
  switch (status.value()) {
    case NotificationAuthorization::kAuthorized:
    case NotificationAuthorization::kProvisional: {
      NotificationRequest request{identifier, title, std::nullopt, tag};
      // An empty body is left unset, as NotificationRequest requires.
      if (!body.empty()) request.body = body;
      return post(*centre, std::move(request));
    }
    case NotificationAuthorization::kDenied:
      return fail(kNotificationDenied);
    // kNotDetermined and kEphemeral end here: sending does not ask for permission by itself.
    default:
      return fail(kUnavailable);
  }
}

// A time-out reads as false, the same as a refusal.
bool NotificationService::shell_permission_granted() const {
  auto centre = current_centre_();
  auto status = authorization_status_blocking(*centre);
  return status && (status.value() == NotificationAuthorization::kAuthorized ||
                    status.value() == NotificationAuthorization::kProvisional);
}

std::string NotificationService::shell_request_permission() const {
  auto centre = current_centre_();
  auto [sender, receiver] = one_shot<NotificationCentre::AuthorizationAnswer>();
  centre->request_authorization([sender](NotificationCentre::AuthorizationAnswer answer) {
    sender->send(std::move(answer));
  });
  sender.reset();
  auto answer = receiver.recv_timeout(timing_.permission);
  // The type is tested before std::get<bool>, which would throw if the answer held an error text.
  // Time-outs and errors both come out as "denied".
  bool granted =
      answer && std::holds_alternative<bool>(answer.value()) && std::get<bool>(answer.value());
  return granted ? "granted" : "denied";
}

// Posts without reading the authorization first, so a refusal shows up only as the centre's
// posting error.
Status NotificationService::shell_notify(const std::string& title, const std::string& body,
                                         const std::optional<std::string>& tag) const {
  auto centre = current_centre_();
  NotificationRequest request{shell_identifier(), title, std::nullopt, tag};
  if (!body.empty()) request.body = body;
  return post(*centre, std::move(request));
}

}  // namespace ferrowin
