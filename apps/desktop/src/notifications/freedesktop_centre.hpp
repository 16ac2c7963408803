#pragma once

// The notification centre on Linux: the freedesktop notification server on the session
// bus. A reachable server counts as permission; posting is its Notify call.

#include <memory>

#include "notifications/notification_service.hpp"

namespace ferrowin {

// Each call waits on the calling thread, as long as `timing` allows its kind of wait.
std::shared_ptr<NotificationCentre> make_freedesktop_centre(NotificationTiming timing = {});

// The service as the host uses it: installed builds only, the session bus's server.
std::shared_ptr<NotificationService> make_host_notification_service();

}  // namespace ferrowin
