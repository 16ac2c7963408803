#include "lib/window_move.hpp"

namespace ferrowin {

Status begin_window_move(GtkWindow* window) {
  if (!window) return fail("no window");
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  if (!surface) return fail("the window is not shown");
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return fail("no pointer");
  // Asked of the window's own surface: Wayland knows no global pointer
  // position, and its compositor starts the move from the seat's last press
  // whatever coordinates are given.
  gint x = 0, y = 0;
  auto mask = static_cast<GdkModifierType>(0);
  gdk_window_get_device_position(surface, pointer, &x, &y, &mask);
  // The press reached the page a moment ago; once released, a move would
  // stick the window to the pointer.
  if (!(mask & GDK_BUTTON1_MASK)) return fail("the primary button is not held");
  gint root_x = x, root_y = y;
  gdk_window_get_root_coords(surface, x, y, &root_x, &root_y);
  gtk_window_begin_move_drag(window, GDK_BUTTON_PRIMARY, root_x, root_y,
                             gtk_get_current_event_time());
  return succeed();
}

Status toggle_maximized(GtkWindow* window) {
  if (!window) return fail("no window");
  // The window manager applies the request later, so two quick calls may both see the same state.
  if (gtk_window_is_maximized(window)) {
    gtk_window_unmaximize(window);
  } else {
    gtk_window_maximize(window);
  }
  return succeed();
}

}  // namespace ferrowin
