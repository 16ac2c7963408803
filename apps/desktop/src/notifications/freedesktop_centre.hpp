#pragma once

// The notification centre on Linux: the freedesktop notification server on the session
// bus. A reachable server counts as permission; posting is its Notify call.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "notifications/notification_service.hpp"

namespace ferrowin {

// Clicks on posted notifications that carried a tag: the server's id of each such
// notification, and what to do with the tag when the server reports its default action.
class NotificationClicks {
 public:
  NotificationClicks() = default;
  NotificationClicks(const NotificationClicks&) = delete;
  NotificationClicks& operator=(const NotificationClicks&) = delete;
  ~NotificationClicks();

  // Called on the thread that posted the notification.
  void remember(std::uint32_t id, std::string tag);
  // Starts listening on the session bus; the thread that calls it (the main
  // loop's) is where `on_click` runs. Without a bus nothing is reported.
  void watch(std::function<void(const std::string& tag)> on_click);
  // The server's report of an action on notification `id`.
  void invoked(std::uint32_t id, const std::string& action);

 private:
  std::mutex mutex_;
  std::map<std::uint32_t, std::string> tags_;
  std::function<void(const std::string&)> on_click_;
  void* bus_ = nullptr;  // GDBusConnection, held while watching
  unsigned subscription_ = 0;
};

// Each call waits on the calling thread, as long as `timing` allows its kind of wait.
// Tagged notifications offer the default action and are remembered in `clicks`.
std::shared_ptr<NotificationCentre> make_freedesktop_centre(
    NotificationTiming timing = {}, std::shared_ptr<NotificationClicks> clicks = nullptr);

// The service as the host uses it: installed builds only, the session bus's server.
std::shared_ptr<NotificationService> make_host_notification_service(
    std::shared_ptr<NotificationClicks> clicks = nullptr);

}  // namespace ferrowin
