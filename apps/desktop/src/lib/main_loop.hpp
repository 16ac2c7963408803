#pragma once

#include <functional>

namespace ferrowin {

// Queues `work` on the default GLib main context. Safe from any thread; the
// work runs on the thread that iterates the loop (the main thread).
void post_to_main(std::function<void()> work);

}  // namespace ferrowin
