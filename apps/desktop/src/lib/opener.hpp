#pragma once

// Opening addresses outside the application. Only web, mail and phone addresses are
// handed to the desktop's default handler; anything else (file:, javascript:, custom
// schemes that could start programs) is refused.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>

#include "lib/commands_outcome.hpp"

namespace ferrowin {

// The address's scheme, lower-cased, when it has a well-formed one.
std::string address_scheme(std::string_view address);
bool is_openable_address(std::string_view address);
std::string refused_address_text(std::string_view address);

// Opens the address with the desktop's default handler. A handler that is started for it
// and ends with a failure within `kHandlerWatch` never showed the address (Chromium run as
// root without --no-sandbox ends with status 1 at once), so that counts as a failure too.
Status open_address(const std::string& address);

// How long a started handler is watched. One still running after that, or one ending with
// status 0 (it handed the address to a browser that was already open), opened it.
inline constexpr std::chrono::seconds kHandlerWatch{10};

// Waits up to `watch` for the unreaped child `pid`, started as `handler` for `address`,
// and fails when it ends with a non-zero status or a signal. A child still running
// afterwards is reaped from the main loop whenever it ends.
Status await_started_handler(pid_t pid, std::chrono::milliseconds watch, std::string_view handler,
                             std::string_view address);

// Shows the folder holding `path` in the file manager.
Status reveal_in_folder(const std::string& path);

}  // namespace ferrowin
