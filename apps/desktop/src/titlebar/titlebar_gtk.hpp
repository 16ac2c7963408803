#pragma once

// The GTK side of the title-bar inset: window events in, button placement out.

#include <memory>

typedef struct _GtkWindow GtkWindow;
typedef struct _GtkWidget GtkWidget;

namespace ferrowin {

class HostContext;
class TitlebarInset;

// Measures the buttons in `container` and moves them to x / y; does nothing in full
// screen or when a button is missing. Main thread only.
void reapply_inset(GtkWindow* window, GtkWidget* container, int x, int y);

// Feeds the window's resize and focus events to the inset and re-applies it. The
// returned object must outlive the window's signals (it disconnects them when destroyed).
std::shared_ptr<void> attach_titlebar_inset(HostContext& host, int x, int y);

}  // namespace ferrowin
