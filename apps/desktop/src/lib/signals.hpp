#pragma once

namespace ferrowin {

// SIGTERM, SIGINT or SIGHUP before the main loop watches for them must still
// end the app cleanly (status 0, window state saved) rather than kill it.
// Call catch_early_exit_signals() first thing; once the loop's own handlers are
// installed, take_early_exit_request() says whether one came meanwhile.
void catch_early_exit_signals();
bool take_early_exit_request();

}  // namespace ferrowin
