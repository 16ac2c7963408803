#pragma once

// Every GTK / WebKitGTK version difference the host cares about lives here.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#if !WEBKIT_CHECK_VERSION(2, 40, 0)
#error "WebKitGTK 2.40 or newer is needed (script message replies, evaluate_javascript)"
#endif

#include "lib/config.hpp"

namespace ferrowin::compat {

inline WebKitHardwareAccelerationPolicy acceleration_policy(HardwareAcceleration mode) {
  return mode == HardwareAcceleration::kAlways ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                               : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

// A response header map for a custom-scheme answer (libsoup 3 with the 4.1 API).
inline SoupMessageHeaders* new_response_headers() {
  return soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
}

inline void run_script(WebKitWebView* view, const char* script) {
  webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

}  // namespace ferrowin::compat
