#pragma once

// Moving and maximising the window from the page's own title areas, as a
// native title bar would: a press that starts a drag hands the pointer to
// the window manager, a double-click toggles maximise.

#include <gtk/gtk.h>

#include "lib/commands_outcome.hpp"

namespace ferrowin {

// Starts a move of the window under the pointer, when the primary button is
// still held; a request that arrives after the release starts nothing.
Status begin_window_move(GtkWindow* window);

Status toggle_maximized(GtkWindow* window);

}  // namespace ferrowin
