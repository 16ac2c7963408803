/*
 * Hands a callable to GLib's main loop as a one-shot source, boxed on the heap because GLib
 * carries only a plain pointer.
 */
#include "lib/main_loop.hpp"

#include <glib.h>

#include <memory>

namespace ferrowin {

void post_to_main(std::function<void()> work) {
  auto boxed = std::make_unique<std::function<void()>>(std::move(work));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // Removing the source triggers the destroy callback below, which frees the box.
        return G_SOURCE_REMOVE;
      },
      boxed.release(),
      [](gpointer data) {
        std::unique_ptr<std::function<void()>>(static_cast<std::function<void()>*>(data));
      });
}

}  // namespace ferrowin
