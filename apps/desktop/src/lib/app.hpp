#pragma once

namespace ferrowin {

// The host's one public operation: starts the application and returns the
// process exit status once it has ended.
int run(int argc, char** argv);

}  // namespace ferrowin
