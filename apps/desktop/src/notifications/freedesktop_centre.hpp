#pragma once

// The notification centre on Linux: the freedesktop notification server on the session
// bus. A reachable server counts as permission; posting is its Notify call.

#include <memory>

#include "notifications/notification_service.hpp"

namespace ferrowin {

std::shared_ptr<NotificationCentre> make_freedesktop_centre();

// The service as the host uses it: installed builds only, the session bus's server.
std::shared_ptr<NotificationService> make_host_notification_service();

}  // namespace ferrowin
