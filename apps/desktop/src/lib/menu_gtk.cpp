/*
 * Turns the menu data from menu.hpp into GTK widgets and key bindings, and carries out what the
 * user picks. install_menu builds one popup from the whole bar through render, which gives each
 * clickable row an Action that its click handler and its key binding share. Both routes end in
 * perform, which handles the standard items here and sends the host's own items to
 * handle_menu_event. Almost everything works on the host's main window and does nothing while
 * there is none.
 */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <memory>
#include <set>
#include <string>

#include "lib/command_router.hpp"
#include "lib/menu.hpp"
#include "lib/version.hpp"

namespace ferrowin {

void show_main(HostContext& host, const std::string& activation_token) {
  GtkWindow* window = host.main_window();
  if (!window) return;
  // Each request stands on its own; none of them reports failure.
  gtk_widget_show(GTK_WIDGET(window));
  gtk_window_deiconify(window);
#ifdef GDK_WINDOWING_WAYLAND
  // GTK spends the token on the next focus request; without one it asks the
  // compositor for a token of its own, which only raises a window that has focus.
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  // An empty token is skipped, so a call without one, such as the one for the settings item,
  // leaves GTK to ask for its own. The display check matters because a build with Wayland support
  // can still run on X11.
  if (!activation_token.empty() && display && GDK_IS_WAYLAND_DISPLAY(display)) {
    gdk_wayland_display_set_startup_notification_id(display, activation_token.c_str());
  }
#endif
  // Outside an event handler the event time is GDK_CURRENT_TIME, so this also works when a call
  // does not come from a key or a click.
  gtk_window_present_with_time(window, gtk_get_current_event_time());
}

void show_palette(HostContext& host, const std::string& activation_token) {
  show_main(host, activation_token);
  // show_main returns nothing, so the window is looked up again before the script is sent.
  if (host.main_window()) host.run_script(std::string(kOpenPaletteScript));
}

// Settings brings the window forward first so that the user sees the result; reload leaves the
// window's state as it is.
void handle_menu_event(HostContext& host, std::string_view id) {
  if (id == kSettingsItem) {
    show_main(host);
    if (host.main_window()) host.run_script(std::string(kOpenSettingsScript));
  } else if (id == kReloadItem) {
    if (host.main_window()) host.run_script(std::string(kReloadScript));
  }
}

namespace {

// What a menu row or key needs when it fires. The entry is a copy, so the MenuBar given to
// install_menu may be gone by then, but the host is a plain pointer and must outlive the menu.
struct Action {
  HostContext* host;
  MenuEntry entry;
};

bool is_fullscreen(GtkWindow* window) {
  // There is no GdkWindow until the widget is realized; such a window counts as not full screen.
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  return surface && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN);
}

void editing(HostContext& host, const char* command) {
  if (auto* view = host.main_view()) webkit_web_view_execute_editing_command(view, command);
}

void perform(HostContext& host, const MenuEntry& entry) {
  // Host items go first, ahead of the window check, because handle_menu_event makes its own.
  // Separators and submenus match neither type and end at the return below.
  if (auto* custom = std::get_if<CustomItem>(&entry.value)) {
    handle_menu_event(host, custom->id);
    return;
  }
  auto* standard = std::get_if<StandardItem>(&entry.value);
  GtkWindow* window = host.main_window();
  if (!standard || !window) return;
  switch (*standard) {
    case StandardItem::kAbout:
      // The property list ends at nullptr. The temporary version string lives until the call has
      // returned.
      gtk_show_about_dialog(window, "program-name", "Ferrowin", "version",
                            std::string(kCurrentVersion).c_str(), "comments",
                            "Ferrowin \u2014 the calendar that knows the way", "logo-icon-name",
                            "me.sorrelquint.ferrowin", nullptr);
      break;
    case StandardItem::kHide:
    case StandardItem::kMinimize:
      gtk_window_iconify(window);
      break;
    case StandardItem::kQuit:
    case StandardItem::kCloseWindow:
      // Closing the one window is quitting.
      host.request_exit();
      break;
    case StandardItem::kUndo:
      editing(host, WEBKIT_EDITING_COMMAND_UNDO);
      break;
    case StandardItem::kRedo:
      editing(host, WEBKIT_EDITING_COMMAND_REDO);
      break;
    case StandardItem::kCut:
      editing(host, WEBKIT_EDITING_COMMAND_CUT);
      break;
    case StandardItem::kCopy:
      editing(host, WEBKIT_EDITING_COMMAND_COPY);
      break;
    case StandardItem::kPaste:
      editing(host, WEBKIT_EDITING_COMMAND_PASTE);
      break;
    case StandardItem::kSelectAll:
      editing(host, WEBKIT_EDITING_COMMAND_SELECT_ALL);
      break;
    case StandardItem::kFullScreen:
      if (is_fullscreen(window)) {
        gtk_window_unfullscreen(window);
      } else {
        gtk_window_fullscreen(window);
      }
      break;
    case StandardItem::kZoom:
      if (gtk_window_is_maximized(window)) {
        gtk_window_unmaximize(window);
      } else {
        gtk_window_maximize(window);
      }
      break;
    // present gives these two no label, so render makes no row for them; the cases keep the switch
    // complete.
    case StandardItem::kServices:
    case StandardItem::kHideOthers:
      break;
  }
}

struct Presentation {
  const char* label;
  const char* accelerator;  // GTK syntax; nullptr for none
  bool install;             // false where the web view handles the keys itself
};

// A null label means the item gets no row at all. A null accelerator means a row without a key, as
// for Zoom.
Presentation present(StandardItem item) {
  switch (item) {
    case StandardItem::kAbout:
      return {"About Ferrowin", nullptr, false};
    case StandardItem::kServices:
      return {nullptr, nullptr, false};
    case StandardItem::kHide:
      return {"Hide Ferrowin", "<Control>h", true};
    case StandardItem::kHideOthers:
      return {nullptr, nullptr, false};
    case StandardItem::kQuit:
      return {"Quit Ferrowin", "<Control>q", true};
    case StandardItem::kCloseWindow:
      return {"Close Window", "<Control>w", true};
    case StandardItem::kUndo:
      return {"Undo", "<Control>z", false};
    case StandardItem::kRedo:
      return {"Redo", "<Control><Shift>z", false};
    case StandardItem::kCut:
      return {"Cut", "<Control>x", false};
    case StandardItem::kCopy:
      return {"Copy", "<Control>c", false};
    case StandardItem::kPaste:
      return {"Paste", "<Control>v", false};
    case StandardItem::kSelectAll:
      return {"Select All", "<Control>a", false};
    case StandardItem::kFullScreen:
      return {"Full Screen", "F11", true};
    case StandardItem::kMinimize:
      return {"Minimize", "<Control>m", true};
    case StandardItem::kZoom:
      return {"Zoom", nullptr, false};
  }
  return {nullptr, nullptr, false};
}

// An empty accelerator comes back empty, which render takes as no key.
std::string gtk_accelerator(const std::string& accelerator) {
  // "CmdOrCtrl+R" -> "<Control>r"; Command is Control on this desktop.
  std::string out;
  std::string rest = accelerator;
  for (;;) {
    auto plus = rest.find('+');
    // Stops at the last part, which is the key. A '+' at the very end is not a divider:
    // "CmdOrCtrl++" leaves "+" as the key.
    if (plus == std::string::npos || plus + 1 >= rest.size()) break;
    auto modifier = rest.substr(0, plus);
    if (modifier == "CmdOrCtrl" || modifier == "Ctrl" || modifier == "Cmd") out += "<Control>";
    if (modifier == "Shift") out += "<Shift>";
    if (modifier == "Alt") out += "<Alt>";
    rest = rest.substr(plus + 1);
  }
  // GTK wants key names here, not characters: "CmdOrCtrl+," becomes "<Control>comma".
  if (rest == ",") return out + "comma";
  std::string key;
  for (char c : rest) key += static_cast<char>(g_ascii_tolower(c));
  return out + key;
}

// The closure keeps `action` as a bare pointer and does not free it, so the action must stay alive
// as long as the binding can fire.
void bind_accelerator(GtkAccelGroup* group, const char* accelerator, Action* action) {
  guint key = 0;
  GdkModifierType mods{};
  gtk_accelerator_parse(accelerator, &key, &mods);
  // A zero key means GTK could not parse the text; nothing is bound then.
  if (!key) return;
  GClosure* closure = g_cclosure_new(
      G_CALLBACK(+[](GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) -> gboolean {
        auto* a = static_cast<Action*>(data);
        perform(*a->host, a->entry);
        // TRUE marks the key press as handled.
        return TRUE;
      }),
      action, nullptr);
  gtk_accel_group_connect(group, key, mods, GTK_ACCEL_VISIBLE, closure);
}

// Owns what the handlers point to. Each Action is allocated on its own, so its address holds when
// the vector grows.
struct Rendered {
  std::vector<std::unique_ptr<Action>> actions;
  std::set<std::string> bound;  // Close Window sits in two menus; its key binds once
};

GtkWidget* render(HostContext& host, const std::vector<MenuEntry>& entries, GtkAccelGroup* group,
                  Rendered& rendered) {
  GtkWidget* menu = gtk_menu_new();
  gtk_menu_set_accel_group(GTK_MENU(menu), group);
  for (const auto& entry : entries) {
    GtkWidget* widget = nullptr;
    if (std::holds_alternative<Separator>(entry.value)) {
      widget = gtk_separator_menu_item_new();
    } else if (auto* sub = std::get_if<Submenu>(&entry.value)) {
      widget = gtk_menu_item_new_with_label(sub->title.c_str());
      gtk_widget_set_sensitive(widget, sub->enabled);
      // Submenus share the group and `rendered`, so a key bound in one menu is known in all the
      // others.
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), render(host, sub->items, group, rendered));
    } else {
      std::string label;
      std::string accelerator;
      bool install = false;
      bool enabled = true;
      if (auto* custom = std::get_if<CustomItem>(&entry.value)) {
        label = custom->title;
        accelerator = gtk_accelerator(custom->accelerator);
        install = true;
        enabled = custom->enabled;
      } else {
        auto shown = present(std::get<StandardItem>(entry.value));
        // Skips the append at the end of the loop, so no empty row appears.
        if (!shown.label) continue;
        label = shown.label;
        accelerator = shown.accelerator ? shown.accelerator : "";
        install = shown.install;
      }
      widget = gtk_menu_item_new_with_label(label.c_str());
      gtk_widget_set_sensitive(widget, enabled);
      rendered.actions.push_back(std::make_unique<Action>(Action{&host, entry}));
      Action* action = rendered.actions.back().get();
      g_signal_connect(widget, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                         auto* a = static_cast<Action*>(data);
                         perform(*a->host, a->entry);
                       }),
                       action);
      if (!accelerator.empty()) {
        guint key = 0;
        GdkModifierType mods{};
        gtk_accelerator_parse(accelerator.c_str(), &key, &mods);
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
        // Only displays the key beside the label. For Copy and the other editing items that is all
        // that happens, as their `install` is false.
        if (key && GTK_IS_ACCEL_LABEL(child)) {
          gtk_accel_label_set_accel(GTK_ACCEL_LABEL(child), key, mods);
        }
        // The insert comes last so that only a row that may bind claims the key. The first Close
        // Window inserts "<Control>w" and binds it; the second finds it there and just shows it.
        if (install && enabled && rendered.bound.insert(accelerator).second) {
          bind_accelerator(group, accelerator.c_str(), action);
        }
      }
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
  }
  return menu;
}

}  // namespace

// Needs the main window to exist already, since without it nothing is installed.
void install_menu(HostContext& host, const MenuBar& bar) {
  GtkWindow* window = host.main_window();
  if (!window) return;
  GtkAccelGroup* group = gtk_accel_group_new();
  gtk_window_add_accel_group(window, group);
  auto rendered = std::make_unique<Rendered>();
  GtkWidget* menu = render(host, bar, group, *rendered);
  // Menu items start hidden; this shows them without opening the popup.
  gtk_widget_show_all(menu);
  gtk_menu_attach_to_widget(GTK_MENU(menu), GTK_WIDGET(window), nullptr);
  // The actions live as long as the window's menu.
  g_object_set_data_full(G_OBJECT(menu), "ferrowin-actions", rendered.release(), [](gpointer data) {
    // Runs when the menu is finalized: the temporary takes the pointer back and frees every Action
    // at once.
    std::unique_ptr<Rendered>(static_cast<Rendered*>(data));
  });
  guint key = 0;
  GdkModifierType mods{};
  gtk_accelerator_parse("F10", &key, &mods);
  GClosure* closure = g_cclosure_new(
      G_CALLBACK(+[](GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) -> gboolean {
        // With a null trigger event GTK uses the current one, here the F10 press.
        gtk_menu_popup_at_pointer(GTK_MENU(data), nullptr);
        return TRUE;
      }),
      menu, nullptr);
  gtk_accel_group_connect(group, key, mods, GTK_ACCEL_VISIBLE, closure);
  // Drops this function's own reference; the window and the menus hold theirs, so the group lives
  // on with them.
  g_object_unref(group);
}

}  // namespace ferrowin
