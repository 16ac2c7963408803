/*
 * Keeps the window's title buttons at a chosen inset from the edges of the page. An attachment
 * listens for size and focus changes on the main window and passes them to a TitlebarInset, which
 * is given timers, a main-thread handle and a callback that measures the buttons again. The
 * measuring finds the visible buttons, picks the outermost, and turns the computed placement into
 * margins on their container. Dropping the returned handle disconnects the signals and cancels
 * pending timers.
 */
#include "titlebar/titlebar_gtk.hpp"

#include <gtk/gtk.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lib/command_router.hpp"
#include "titlebar/titlebar_inset.hpp"

namespace ferrowin {

namespace {

// Depth-first search that appends to `found`. A button is also searched as a container, and a
// hidden one is skipped without skipping its children.
void find_buttons(GtkWidget* widget, std::vector<GtkWidget*>& found) {
  if (GTK_IS_BUTTON(widget) && gtk_widget_get_visible(widget)) {
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    if (gtk_style_context_has_class(style, "titlebutton")) found.push_back(widget);
  }
  if (GTK_IS_CONTAINER(widget)) {
    // gtk_container_forall also visits internal children, which gtk_container_foreach leaves out.
    // The callback is a plain C function pointer, so `found` travels through the data argument.
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
          find_buttons(child, *static_cast<std::vector<GtkWidget*>*>(data));
        },
        &found);
  }
}

// Timers on the GTK main loop; pending ones are cancelled with their owner.
class GlibTimers final : public Timers {
 public:
  ~GlibTimers() override {
    // Removing a source runs its destroy notify, which frees the Pending record, so nothing else
    // has to be released here.
    for (guint id : pending_) g_source_remove(id);
  }
  // `delay` must not be negative: it is cast to an unsigned count of milliseconds, where -1 would
  // become a wait of weeks.
  void after(std::chrono::milliseconds delay, std::function<void()> work) override {
    struct Pending {
      GlibTimers* owner;
      std::function<void()> work;
      guint id = 0;
    };
    auto pending = std::make_unique<Pending>(Pending{this, std::move(work)});
    Pending* raw = pending.get();
    // GLib owns the record from here on and frees it through the destroy notify, whether the timer
    // fires or is removed. The id can be stored after the call because the callback runs only once
    // control is back in the main loop.
    raw->id = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
        [](gpointer data) -> gboolean {
          auto* p = static_cast<Pending*>(data);
          // The id leaves the set before the work runs, so the destructor never removes a source
          // that has already fired, and the owner is not touched after `work`, which may destroy
          // it.
          p->owner->pending_.erase(p->id);
          p->work();
          return G_SOURCE_REMOVE;
        },
        pending.release(),
        [](gpointer data) { std::unique_ptr<Pending>(static_cast<Pending*>(data)); });
    pending_.insert(raw->id);
  }

 private:
  std::set<guint> pending_;
};

struct Attachment {
  Attachment(HostContext& host, int x, int y)
      : host(host),
        main(host),
        alive(std::make_shared<bool>(true)),
        inset(timers, main,
              [this, token = std::weak_ptr<bool>(alive)] {
                // The weak token no longer locks once the attachment's members are gone, so a late
                // callback does not reach through a dead `this`.
                if (token.lock()) reapply();
              }),
        x(x),
        y(y) {}

  ~Attachment() {
    *alive = false;
    // The weak pointer clears `window` when GTK finalises it first; its handlers are then gone
    // too. Otherwise they must be disconnected here, since they hold a raw pointer to this object.
    if (window) {
      for (gulong id : handlers) g_signal_handler_disconnect(window, id);
      g_object_remove_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
    }
  }

  void reapply() {
    if (!window) return;
    reapply_inset(GTK_WINDOW(window), host.window_buttons(), x, y);
  }

  HostContext& host;
  // `timers`, `main` and `alive` must stay declared above `inset`: members are initialised in
  // declaration order, and its initialiser uses all three. Destruction runs in reverse, so `inset`
  // goes before the timers it was given.
  GlibTimers timers;
  HostMainThread main;
  std::shared_ptr<bool> alive;
  TitlebarInset inset;
  int x, y;
  GtkWidget* window = nullptr;
  std::vector<gulong> handlers;
  int width = 0, height = 0;
};

}  // namespace

// Writes margins only after every measurement has succeeded; each early return leaves the current
// margins as they are.
void reapply_inset(GtkWindow* window, GtkWidget* container, int x, int y) {
  if (!window || !container) return;
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  InsetMeasure measure;
  // An unrealised window has no GdkWindow yet and counts as not fullscreen.
  measure.fullscreen = surface && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN);
  if (measure.fullscreen) return;
  std::vector<GtkWidget*> buttons;
  find_buttons(container, buttons);
  if (buttons.empty()) return;
  // The page's edges: the window's content, not its client-side shadow.
  GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
  if (!content) return;
  // Buttons on the right keep the same rule mirrored: the outer button's edge
  // `x` from the window's right edge.
  const bool right = gtk_widget_get_halign(container) == GTK_ALIGN_END;
  const int content_width = gtk_widget_get_allocated_width(content);
  std::optional<int> edge_offset;
  GtkWidget* outer = nullptr;
  for (GtkWidget* button : buttons) {
    int bx = 0, by = 0;
    // Fails when the widgets are unrealised or share no common ancestor; the whole pass is then
    // abandoned, as one missing position could make the wrong button the outer one.
    if (!gtk_widget_translate_coordinates(button, content, 0, 0, &bx, &by)) return;
    // With content 1000 wide, a button at 960 that is 30 wide has a right-hand offset of 1000 -
    // (960 + 30) = 10. On the left, its x is the offset.
    const int offset = right ? content_width - (bx + gtk_widget_get_allocated_width(button)) : bx;
    if (!edge_offset || offset < *edge_offset) {
      edge_offset = offset;
      outer = button;
    }
  }
  measure.close_x = *edge_offset;
  measure.container_margin_start =
      right ? gtk_widget_get_margin_end(container) : gtk_widget_get_margin_start(container);
  measure.container_height = gtk_widget_get_allocated_height(container);
  measure.button_height = gtk_widget_get_allocated_height(outer);
  auto placement = compute_inset(measure, x, y);
  if (!placement) return;
  // The computed start margin is measured from the buttons' own side, so for buttons on the right
  // it is applied as the end margin.
  if (right) {
    gtk_widget_set_margin_end(container, placement->margin_start);
  } else {
    gtk_widget_set_margin_start(container, placement->margin_start);
  }
  gtk_widget_set_margin_top(container, placement->margin_top);
  gtk_widget_set_margin_bottom(container, placement->margin_bottom);
}

// The caller must keep the result for as long as the inset should be maintained. Although typed as
// void, the shared pointer still runs Attachment's destructor. Without a main window the handle is
// valid but does nothing.
std::shared_ptr<void> attach_titlebar_inset(HostContext& host, int x, int y) {
  auto attachment = std::make_shared<Attachment>(host, x, y);
  GtkWindow* window = host.main_window();
  if (!window) return attachment;
  attachment->window = GTK_WIDGET(window);
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&attachment->window));
  // The handlers get a plain pointer, so they do not prolong the attachment's life; its destructor
  // disconnects them first.
  Attachment* raw = attachment.get();
  attachment->handlers.push_back(g_signal_connect(
      window, "configure-event",
      G_CALLBACK(+[](GtkWidget*, GdkEventConfigure* event, gpointer data) -> gboolean {
        auto* a = static_cast<Attachment*>(data);
        // configure-event also arrives when the window only moves, so just a changed size is
        // passed on. The stored 0 by 0 lets the first event through.
        if (event->width != a->width || event->height != a->height) {
          a->width = event->width;
          a->height = event->height;
          a->inset.handle_window_event(WindowEvent::kResized);
        }
        // FALSE lets the other handlers of the event run, here and in the focus handlers below.
        return FALSE;
      }),
      raw));
  attachment->handlers.push_back(g_signal_connect(
      window, "focus-in-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
        static_cast<Attachment*>(data)->inset.handle_window_event(WindowEvent::kFocused);
        return FALSE;
      }),
      raw));
  attachment->handlers.push_back(g_signal_connect(
      window, "focus-out-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
        static_cast<Attachment*>(data)->inset.handle_window_event(WindowEvent::kUnfocused);
        return FALSE;
      }),
      raw));
  return attachment;
}

}  // namespace ferrowin
