/*
 * Hosts the application page in one GTK 3 window with a WebKitGTK view, from launch to exit
 * status. The run builds the web context, then the scripts and message channels, then the command
 * router and the window, and loads the page once all of them are in place. Page messages are
 * checked for origin and form, passed to the router, and answered through a guard that returns to
 * the main thread. Events for the page go the other way, as scripts posted to the main loop. GTK
 * callbacks and the public methods share one state object, whose window, view and button pointers
 * become null when the window is destroyed. Signals, page close requests and the test modes leave
 * through one exit routine that saves the window state before destroying the window.
 */
#include "lib/shell.hpp"

#include <glib-unix.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string_view>

#include "lib/bench_probe.hpp"
#include "lib/bridge.hpp"
#include "lib/compat.hpp"
#include "lib/gobject_ptr.hpp"
#include "lib/main_loop.hpp"
#include "lib/page_config.hpp"
#include "lib/self_test.hpp"
#include "lib/signals.hpp"

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace ferrowin {

// Only joins paths: the identifier becomes a subfolder of each per-user base folder that GLib
// reports. Nothing is created on disk here; create_context() makes the data folder.
AppDirs app_dirs(const Identity& identity) {
  namespace fs = std::filesystem;
  return AppDirs{fs::path(g_get_user_config_dir()) / identity.identifier,
                 fs::path(g_get_user_data_dir()) / identity.identifier,
                 fs::path(g_get_user_cache_dir()) / identity.identifier};
}

namespace {

// Strips the header bar's own background, border and spacing so that just its buttons show over
// the page. The class in the selector matters, because the provider is installed for the whole
// screen.
constexpr const char* kButtonsCss = R"CSS(
headerbar.ferrowin-window-buttons {
  background: none;
  border: none;
  box-shadow: none;
  min-height: 0;
  padding: 0;
  margin: 0;
}
)CSS";

// Every origin the page may come from: the embedded assets, or the
// development server when that mode is on.
std::string origin_pattern(const Configuration& config) {
  if (!config.dev_url) return config.app_origin() + "/*";
  const std::string& url = *config.dev_url;
  auto scheme_end = url.find("://");
  auto path_start = url.find('/', scheme_end + 3);
  return url.substr(0, path_start) + "/*";
}

// User-script allow lists match scheme and host but not a port, so the
// port is left out there; the channel itself checks the full origin.
std::string script_pattern(const std::string& origin_pattern) {
  auto scheme_end = origin_pattern.find("://");
  auto host_start = scheme_end + 3;
  auto path_start = origin_pattern.find('/', host_start);
  auto authority = origin_pattern.substr(host_start, path_start - host_start);
  auto colon = authority.rfind(':');
  // A colon with a "]" after it lies inside an IPv6 address and is not a port separator. "[::1]"
  // is therefore left whole, while "[::1]:5173" is cut to "[::1]".
  if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
    authority.resize(colon);
  }
  return origin_pattern.substr(0, host_start) + authority + origin_pattern.substr(path_start);
}

bool same_origin(const std::string& uri, const std::string& pattern) {
  // pattern is "<origin>/*"
  std::string origin = pattern.substr(0, pattern.size() - 1);
  return uri.rfind(origin, 0) == 0;
}

// Where the web process starts giving memory back (its pressure thresholds are
// fractions of this).
constexpr guint kWebMemoryLimitMiB = 192;

// Wins over the page's own :root rule whatever the order of the sheets.
constexpr const char* kDesktopFontStyle = ":root:root { --font: system-ui, sans-serif; }";

// Wall-clock time rather than a monotonic clock, so that the printed marks can be compared with
// times taken by another process.
std::int64_t epoch_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Its address is handed to GTK and WebKit as callback data, so it must not move or be copied while
// they can still call back. Shell keeps it behind a unique_ptr for that reason.
struct Shell::Impl {
  Shell& self;
  Configuration config;
  LaunchOptions options;
  ShellHooks hooks;
  AppDirs dirs;
  std::string allowed_pattern;
  WindowButtonsLayout buttons_layout;

  GObjectPtr<WebKitWebContext> context;
  GObjectPtr<WebKitUserContentManager> content;
  GtkWidget* window = nullptr;  // owned by GTK once shown; nullptr after destroy
  // Borrowed: the view and the buttons belong to the widget tree under the window and die with it.
  // The "destroy" handler clears all three pointers together, so code that can run late tests them
  // first.
  WebKitWebView* view = nullptr;
  GtkWidget* buttons = nullptr;
  // Filled by run() before the page is loaded and released by run() after the loop has ended.
  std::unique_ptr<CommandRouter> router;

  // Last geometry while neither maximized nor full screen (logical pixels).
  int normal_x = 0, normal_y = 0, normal_width = 0, normal_height = 0;
  // Set once a size has been recorded in the normal state. On Wayland it is set as well, although
  // no position was read there.
  bool have_normal_position = false;
  int last_width = 0, last_height = 0;
  // Wayland tells clients no global position and lets none set one: only the
  // size and state are restored and saved there, the position the file had is kept.
  bool compositor_places = false;
  // Read from the state file by restore_state() and written back unchanged by save_state().
  std::int32_t kept_x = 0, kept_y = 0, kept_prev_x = 0, kept_prev_y = 0;
  bool maximized = false;
  bool fullscreen = false;
  // One-way latch set by request_exit(). It makes later exit requests do nothing and stops a page
  // reload during shutdown.
  bool exiting = false;
  int exit_status = 0;
  // Ids of the GLib signal sources, kept so that the destructor can remove them before the object
  // they point to is gone.
  std::vector<guint> signal_sources;

  // Members are initialised in the order they are declared, so config must stay declared above
  // dirs and allowed_pattern. Those two read the member, because the parameter has already been
  // moved from.
  Impl(Shell& shell, Configuration c, LaunchOptions o, ShellHooks h)
      : self(shell),
        config(std::move(c)),
        options(std::move(o)),
        hooks(std::move(h)),
        dirs(app_dirs(config.identity)),
        allowed_pattern(origin_pattern(config)),
        buttons_layout(desktop_buttons_layout()),
        compositor_places(wayland_display()) {}

  static bool wayland_display() {
#ifdef GDK_WINDOWING_WAYLAND
    // Asks the display in use rather than the build: a binary built with Wayland support still
    // gets false when it runs on X11.
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_WAYLAND_DISPLAY(display);
#else
    return false;
#endif
  }

  // The desktop's own choice of side and buttons (GNOME's "appmenu:close",
  // elementary's "close:maximize", GTK's "menu:minimize,maximize,close").
  static WindowButtonsLayout desktop_buttons_layout() {
    // The default settings are null when there is no default display, so GTK must be initialised
    // before a Shell is built for the desktop's layout to be seen. Otherwise the GTK layout given
    // below is used.
    GtkSettings* settings = gtk_settings_get_default();
    gchar* layout = nullptr;
    if (settings) g_object_get(settings, "gtk-decoration-layout", &layout, nullptr);
    auto result = window_buttons_layout(layout ? layout : "menu:minimize,maximize,close");
    g_free(layout);
    return result;
  }

  std::filesystem::path state_file() const { return dirs.config / kWindowStateFileName; }

  // --- web context, scheme, command channel --------------------------------

  void create_context() {
    // With an error code the call does not throw, so a folder that cannot be created does not stop
    // the start.
    std::error_code ec;
    std::filesystem::create_directories(dirs.data, ec);
    GObjectPtr<WebKitWebsiteDataManager> data(
        webkit_website_data_manager_new("base-data-directory", dirs.data.c_str(),
                                        "base-cache-directory", dirs.cache.c_str(), nullptr));
    // The page is one small application: past a modest footprint the web
    // process drops its caches and collects garbage rather than keep growing.
    WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
    // The thresholds are fractions of this limit: 0.33 of 192 MiB is about 63 MiB for the mild
    // clean-up, and 0.5 is 96 MiB for the strict one. The conservative value must stay below the
    // strict one.
    webkit_memory_pressure_settings_set_memory_limit(pressure, kWebMemoryLimitMiB);
    webkit_memory_pressure_settings_set_conservative_threshold(pressure, 0.33);
    webkit_memory_pressure_settings_set_strict_threshold(pressure, 0.5);
    // Both properties can be given only at construction, so the data manager and the pressure
    // settings must be complete by now. The context keeps its own copy of the settings, which is
    // why they are freed right after.
    context.reset(
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(),
                                        "memory-pressure-settings", pressure, nullptr)));
    webkit_memory_pressure_settings_free(pressure);
    webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    const std::string scheme(kAppScheme);
    // Must happen before the first load, since the start page itself may come through this scheme.
    // Each request ends up in serve().
    webkit_web_context_register_uri_scheme(
        context.get(), scheme.c_str(),
        [](WebKitURISchemeRequest* request, gpointer data) {
          static_cast<Impl*>(data)->serve(request);
        },
        this, nullptr);
    auto* security = webkit_web_context_get_security_manager(context.get());
    // A custom scheme has no standing with WebKit by default. The first call gives the page a
    // secure context as HTTPS would, the second lets requests to the scheme take part in CORS.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

    if (options.mode == LaunchMode::kAutomation) {
      webkit_web_context_set_automation_allowed(context.get(), TRUE);
      g_signal_connect(
          context.get(), "automation-started",
          G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
            static_cast<Impl*>(data)->on_automation_started(session);
          }),
          this);
    }
  }

  // Answers one request for an embedded asset. An address the asset table does not know ends as a
  // failed load with a "not found" error, not as a response with status 404.
  void serve(WebKitURISchemeRequest* request) {
    auto asset = config.assets.lookup(webkit_uri_scheme_request_get_uri(request));
    if (!asset) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such asset");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    // Taken before the move below, which leaves the asset's byte string without its content. The
    // content type stays in the asset and is still used further down.
    const gsize size = asset->bytes.size();
    auto owned = std::make_unique<std::string>(std::move(asset->bytes));
    // GBytes points straight into the heap string instead of copying it. Its free function turns
    // the pointer back into a unique_ptr, which deletes the string with the last reference. The
    // release() that follows leaves GBytes as the one owner and so prevents a double delete.
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), owned->size(),
        [](gpointer p) { std::unique_ptr<std::string>(static_cast<std::string*>(p)); },
        owned.get());
    owned.release();
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), asset->content_type.c_str());
    // The response takes ownership of these headers when they are set on it, so they are not freed
    // here.
    SoupMessageHeaders* headers = compat::new_response_headers();
    soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
    soup_message_headers_append(headers, "Content-Length", std::to_string(size).c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
  }

  // Scripts run in the order they are added. The API object comes first because the configuration
  // script attaches to it; the hooks' scripts follow, and the self-test probe comes after them so
  // that it sees what the page's own scripts would see.
  void create_content_manager() {
    content.reset(webkit_user_content_manager_new());
    const std::string pattern = script_pattern(allowed_pattern);
    const char* allow[] = {pattern.c_str(), nullptr};
    // Every script goes into the top frame only, at document start and in the page's own script
    // world, limited to the allowed origin. The manager holds its own reference, so the local one
    // is dropped.
    auto add = [&](const std::string& source) {
      WebKitUserScript* script =
          webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
      webkit_user_content_manager_add_script(content.get(), script);
      webkit_user_script_unref(script);
    };
    add(api_object_script());
    // The page's font stack names the user-interface and Japanese fonts of
    // other systems before the generic families. WebKitGTK asks fontconfig for
    // each of them and misses, which made the first layout of the week take
    // about 80 ms longer. Here system-ui is the desktop's own font, and
    // fontconfig's fallback finds the installed Japanese fonts by itself, so
    // the page looks the same with the short stack.
    WebKitUserStyleSheet* fonts =
        webkit_user_style_sheet_new(kDesktopFontStyle, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                    WEBKIT_USER_STYLE_LEVEL_AUTHOR, allow, nullptr);
    webkit_user_content_manager_add_style_sheet(content.get(), fonts);
    webkit_user_style_sheet_unref(fonts);
    add(page_config_script(config.cloud_url, buttons_layout.side));
    for (const auto& source : hooks.init_scripts) add(source);
    if (options.mode == LaunchMode::kSelfTest) add(self_test_probe_script());
    if (options.mode == LaunchMode::kBenchStartup) {
      add(bench_probe_script());
      const std::string bench(kBenchHandler);
      webkit_user_content_manager_register_script_message_handler_with_reply(
          content.get(), bench.c_str(), nullptr);
      // The signal detail after "::" must equal the registered handler name, or the messages would
      // never reach this callback.
      const std::string received = "script-message-with-reply-received::" + bench;
      g_signal_connect(
          content.get(), received.c_str(),
          G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value,
                         WebKitScriptMessageReply* reply, gpointer data) -> gboolean {
            static_cast<Impl*>(data)->on_bench_message(value);
            // The page holds a promise for this message; answering with null settles it. Returning
            // TRUE tells WebKit that the message was handled.
            GObjectPtr<JSCValue> done(jsc_value_new_null(jsc_value_get_context(value)));
            webkit_script_message_reply_return_value(reply, done.get());
            return TRUE;
          }),
          this);
    }

    const std::string handler(kMessageHandler);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content.get(), handler.c_str(), nullptr);
    const std::string signal = "script-message-with-reply-received::" + handler;
    // TRUE is returned even though the command may still be running: the reply was referenced in
    // make_guard() and is given later.
    g_signal_connect(content.get(), signal.c_str(),
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer data) -> gboolean {
                       static_cast<Impl*>(data)->on_message(value, reply);
                       return TRUE;
                     }),
                     this);
  }

  // Wraps a reply so that it can outlive the signal handler that received it. The reply and its
  // script context are held by shared pointers, because both the guard's callback and the closure
  // it posts need them until the answer is delivered on the main loop.
  ReplyGuard make_guard(WebKitScriptMessageReply* reply, JSCContext* js) {
    webkit_script_message_reply_ref(reply);
    std::shared_ptr<WebKitScriptMessageReply> held(
        reply, [](WebKitScriptMessageReply* r) { webkit_script_message_reply_unref(r); });
    auto js_context = share_ref(js);
    return ReplyGuard([held, js_context](bool ok, std::string text) {
      // Replies must be answered on the main thread, whatever thread answered.
      post_to_main([held, js_context, ok, text = std::move(text)] {
        if (ok) {
          GObjectPtr<JSCValue> value(jsc_value_new_string(js_context.get(), text.c_str()));
          webkit_script_message_reply_return_value(held.get(), value.get());
        } else {
          // Escaped: the error travels as a C string, and may hold a NUL from the page.
          webkit_script_message_reply_return_error_message(held.get(),
                                                           channel_error_text(text).c_str());
        }
      });
    });
  }

  void on_message(JSCValue* value, WebKitScriptMessageReply* reply) {
    // Made before any check, so each refusal below reaches the page as an error instead of leaving
    // its promise open. The address test comes before the message is read, and a view without an
    // address is refused too.
    ReplyGuard guard = make_guard(reply, jsc_value_get_context(value));
    // Only the application's own page may use the channel, even if something
    // navigated the view elsewhere.
    const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
    if (!uri || !same_origin(uri, allowed_pattern)) {
      guard.reject("commands are only accepted from the application page");
      return;
    }
    if (!jsc_value_is_string(value)) {
      guard.reject("invalid command message: not a string");
      return;
    }
    char* text = jsc_value_to_string(value);
    std::string error;
    auto invocation = parse_invocation(text, &error);
    g_free(text);
    if (!invocation) {
      guard.reject(error);
      return;
    }
    if (!router) {
      guard.reject(unknown_command_text(invocation->name));
      return;
    }
    // From here the router owns the guard and with it the duty to answer, at once or later.
    router->dispatch(invocation->name, invocation->args_json, std::move(guard));
  }

  // --- window ------------------------------------------------------------

  void create_window() {
    const WindowDefinition& def = config.main_window();
    GObjectPtr<WebKitSettings> settings(webkit_settings_new());
    webkit_settings_set_hardware_acceleration_policy(
        settings.get(), compat::acceleration_policy(config.acceleration));
    // The web inspector is available only when the page comes from a development server.
    webkit_settings_set_enable_developer_extras(settings.get(), config.dev_url.has_value());
    webkit_settings_set_javascript_can_access_clipboard(settings.get(), TRUE);
    // Engines the page never uses, so the web process does not set them up.
    webkit_settings_set_enable_webgl(settings.get(), FALSE);
    webkit_settings_set_enable_webaudio(settings.get(), FALSE);
    webkit_settings_set_enable_media(settings.get(), FALSE);
    webkit_settings_set_enable_media_stream(settings.get(), FALSE);
    webkit_settings_set_enable_mediasource(settings.get(), FALSE);
    webkit_settings_set_enable_encrypted_media(settings.get(), FALSE);
    webkit_settings_set_enable_html5_database(settings.get(), FALSE);
    webkit_settings_set_enable_page_cache(settings.get(), FALSE);

    // The context, the content manager and the automation flag are construct-only properties and
    // cannot be set on a finished view.
    view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "user-content-manager",
                     content.get(), "settings", settings.get(), "is-controlled-by-automation",
                     options.mode == LaunchMode::kAutomation ? TRUE : FALSE, nullptr));

    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(window, def.label.c_str());
    gtk_window_set_title(GTK_WINDOW(window), def.title.c_str());
    // Screen readers name the window by its accessible name; with a custom
    // (hidden) title bar the toolkit leaves it empty, so it is given here.
    atk_object_set_name(gtk_widget_get_accessible(window), def.title.c_str());
    gtk_window_set_role(GTK_WINDOW(window), def.label.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), def.width, def.height);

    // An empty, hidden title bar keeps client-side decorations (shadow,
    // resize edges) without a title row, so the page starts at the top edge.
    GtkWidget* titlebar = gtk_header_bar_new();
    // run() shows the whole widget tree with gtk_widget_show_all(); this flag keeps the empty bar
    // out of that. The bar also has to be set before the window is realized.
    gtk_widget_set_no_show_all(titlebar, TRUE);
    gtk_window_set_titlebar(GTK_WINDOW(window), titlebar);

    GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
    gtk_css_provider_load_from_data(css.get(), kButtonsCss, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window),
                                              GTK_STYLE_PROVIDER(css.get()),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    // The window buttons float over the page's top-left corner.
    buttons = gtk_header_bar_new();
    gtk_style_context_add_class(gtk_widget_get_style_context(buttons), "ferrowin-window-buttons");
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(buttons), TRUE);
    gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(buttons),
                                         buttons_layout.header_layout.c_str());
    gtk_widget_set_halign(
        buttons, buttons_layout.side == ButtonsSide::kRight ? GTK_ALIGN_END : GTK_ALIGN_START);
    // With no buttons on either side, the bar stays hidden when the rest of the tree is shown.
    gtk_widget_set_no_show_all(buttons, buttons_layout.side == ButtonsSide::kNone);
    gtk_widget_set_valign(buttons, GTK_ALIGN_START);
    place_buttons(def.button_x, def.button_y);

    // The content's own minimum keeps the window from shrinking below it,
    // whatever the decorations around it add.
    GtkWidget* overlay = gtk_overlay_new();
    gtk_widget_set_size_request(overlay, def.min_width, def.min_height);
    gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view));
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), buttons);
    gtk_container_add(GTK_CONTAINER(window), overlay);

    // Runs when the user closes the window, while its size and state can still be read. FALSE lets
    // GTK go on to destroy it, so this path saves without passing through request_exit().
    g_signal_connect(window, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                       static_cast<Impl*>(data)->save_state();
                       return FALSE;
                     }),
                     this);
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                       auto* impl = static_cast<Impl*>(data);
                       impl->window = nullptr;
                       impl->view = nullptr;
                       impl->buttons = nullptr;
                       // The window may be destroyed before the main loop has started, and
                       // quitting a loop that is not running is an error in GTK. run() checks the
                       // exit latch for that case.
                       if (gtk_main_level() > 0) gtk_main_quit();
                     }),
                     this);
    g_signal_connect(window, "configure-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventConfigure*, gpointer data) -> gboolean {
                       static_cast<Impl*>(data)->track_geometry();
                       return FALSE;
                     }),
                     this);
    g_signal_connect(
        window, "window-state-event",
        G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer data) -> gboolean {
          auto* impl = static_cast<Impl*>(data);
          // These flags decide whether track_geometry() may overwrite the normal size, so they
          // have to follow the real window state and not what was requested.
          impl->maximized = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
          impl->fullscreen = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
          return FALSE;
        }),
        this);
    // window.close() from the page, or the end of an automation session.
    g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer data) {
                       static_cast<Impl*>(data)->self.request_exit();
                     }),
                     this);
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                       if (event == WEBKIT_LOAD_FINISHED) static_cast<Impl*>(data)->on_loaded();
                     }),
                     this);
    g_signal_connect(
        view, "web-process-terminated",
        G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
          static_cast<Impl*>(data)->on_web_process_gone(reason);
        }),
        this);
    g_signal_connect(view, "load-failed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                    gpointer data) -> gboolean {
                       static_cast<Impl*>(data)->on_load_failed(uri, error);
                       return FALSE;
                     }),
                     this);
  }

  void place_buttons(int x, int y) {
    // x: the outer button's edge from the window's edge on the buttons'
    // side; y: how much taller than a button the area holding them is, split
    // evenly.
    if (buttons_layout.side == ButtonsSide::kRight) {
      gtk_widget_set_margin_end(buttons, x);
    } else {
      gtk_widget_set_margin_start(buttons, x);
    }
    gtk_widget_set_margin_top(buttons, y / 2);
    // The remainder goes below, so an odd height is not lost: 13 gives 6 above and 7 below.
    gtk_widget_set_margin_bottom(buttons, y - y / 2);
  }

  int scale() const { return window ? gtk_widget_get_scale_factor(window) : 1; }

  // Called for each configure event and once more before saving. A maximized or full-screen size
  // is never stored as the normal one, so leaving those states after a restart gives the earlier
  // size back.
  void track_geometry() {
    if (!window) return;
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(window), &width, &height);
    if (!maximized && !fullscreen) {
      if (!compositor_places) gtk_window_get_position(GTK_WINDOW(window), &normal_x, &normal_y);
      normal_width = width;
      normal_height = height;
      have_normal_position = true;
    }
    // Moving the window raises configure events too; comparing with the last size keeps those from
    // reaching the page as resizes. The sizes sent are physical pixels: 800 by 600 at scale 2 is
    // reported as 1600 by 1200.
    if (width != last_width || height != last_height) {
      last_width = width;
      last_height = height;
      nlohmann::json payload = {{"width", width * scale()}, {"height", height * scale()}};
      self.emit("window:resized", payload.dump());
    }
  }

  std::vector<PixelRect> monitors() const {
    std::vector<PixelRect> rects;
    GdkDisplay* display = gdk_display_get_default();
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display, i);
      GdkRectangle geometry;  // the work area: panels and docks left out
      gdk_monitor_get_workarea(monitor, &geometry);
      const int factor = gdk_monitor_get_scale_factor(monitor);
      // Uses the same physical pixels as the state file: a work area 1920 wide at scale 2 becomes
      // 3840.
      rects.push_back(PixelRect{geometry.x * factor, geometry.y * factor, geometry.width * factor,
                                geometry.height * factor});
    }
    return rects;
  }

  // Must run between create_window() and showing the window, since the default size and the
  // placement count for the first appearance.
  void restore_state() {
    const WindowDefinition& def = config.main_window();
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    // A display need not name a primary monitor, and Wayland does not. The first monitor stands
    // in, and with none at all the scale is 1.
    if (!primary && gdk_display_get_n_monitors(display) > 0) {
      primary = gdk_display_get_monitor(display, 0);
    }
    const int factor = primary ? gdk_monitor_get_scale_factor(primary) : 1;
    // The saved sizes are physical pixels, so the minimum is scaled to match before they are
    // compared. An empty result means there was nothing usable, and the defaults from
    // create_window() remain.
    auto saved = usable_window_state(
        load_window_states(state_file()), def.label, monitors(),
        static_cast<std::uint32_t>(def.min_width * factor),
        static_cast<std::uint32_t>(def.min_height * factor),
        compositor_places ? WindowPlacement::kCompositor : WindowPlacement::kSaved);
    if (!saved) {
      if (!compositor_places) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
      return;
    }
    // Back to logical pixels: a saved width of 1600 at scale 2 opens as 800.
    gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(saved->width) / factor,
                                static_cast<int>(saved->height) / factor);
    if (compositor_places) {
      kept_x = saved->x;
      kept_y = saved->y;
      kept_prev_x = saved->prev_x;
      kept_prev_y = saved->prev_y;
      // A window that opens maximised never reports its normal size; it is the saved one.
      normal_width = static_cast<int>(saved->width) / factor;
      normal_height = static_cast<int>(saved->height) / factor;
    } else {
      gtk_window_move(GTK_WINDOW(window), saved->x / factor, saved->y / factor);
    }
    if (saved->maximized) gtk_window_maximize(GTK_WINDOW(window));
    if (saved->fullscreen) gtk_window_fullscreen(GTK_WINDOW(window));
    if (!saved->decorated) gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    // A saved "visible: false" is not restored: the one window is the app.
  }

  // Reached from the "delete-event" handler and from request_exit(), in both cases before the
  // window is destroyed. Without a window it does nothing, so the earlier file is kept.
  void save_state() {
    if (!window) return;
    track_geometry();
    const int factor = scale();
    WindowState state;
    int width = normal_width, height = normal_height;
    // Still zero when the window has not been in its normal state, for example when it opened
    // maximized on X11. The current size is then the best there is.
    if (width <= 0 || height <= 0) gtk_window_get_size(GTK_WINDOW(window), &width, &height);
    int x = normal_x, y = normal_y;
    if (!have_normal_position && !compositor_places) {
      gtk_window_get_position(GTK_WINDOW(window), &x, &y);
    }
    state.width = static_cast<std::uint32_t>(width * factor);
    state.height = static_cast<std::uint32_t>(height * factor);
    state.x = x * factor;
    state.y = y * factor;
    state.prev_x = state.x;
    state.prev_y = state.y;
    if (compositor_places) {
      state.x = kept_x;
      state.y = kept_y;
      state.prev_x = kept_prev_x;
      state.prev_y = kept_prev_y;
    }
    state.maximized = maximized;
    state.fullscreen = fullscreen;
    state.visible = gtk_widget_get_visible(window);
    state.decorated = gtk_window_get_decorated(GTK_WINDOW(window));
    const WindowDefinition& def = config.main_window();
    // Fitted to the present monitors and minimum size before writing, with every value in physical
    // pixels.
    state = fit_window_state(state, monitors(), static_cast<std::uint32_t>(def.min_width * factor),
                             static_cast<std::uint32_t>(def.min_height * factor));

    // Reads the file again and replaces only this window's entry, so entries under other labels
    // survive. A failed write is reported on stderr and does not hold up the exit.
    WindowStates states = load_window_states(state_file());
    states[config.main_window().label] = state;
    std::string error;
    if (!save_window_states(state_file(), states, &error)) {
      std::fprintf(stderr, "window state not saved: %s\n", error.c_str());
    }
  }

  // --- modes ---------------------------------------------------------------

  void on_automation_started(WebKitAutomationSession* session) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, config.identity.product_name.c_str());
    webkit_application_info_set_version(info, 0, 1, 3);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    // Hands the automation session the existing view instead of opening another. WebKit accepts it
    // because it was built with the automation flag.
    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                       return static_cast<Impl*>(data)->view;
                     }),
                     this);
  }

  // A page reloaded after a crash finishes loading again; this keeps the timing mark and the
  // self-test from running twice.
  bool loaded_once = false;
  bool week_painted = false;
  bool mapped_once = false;

  static void print_mark(const char* name) {
    std::printf("%s: %lld\n", name, static_cast<long long>(epoch_ns()));
    // Output to a pipe is buffered in blocks, so without the flush a waiting reader would get the
    // mark late.
    std::fflush(stdout);
  }

  void on_bench_message(JSCValue* value) {
    // Only the first matching message counts; later ones and values that are not strings are
    // ignored.
    if (week_painted || !jsc_value_is_string(value)) return;
    char* text = jsc_value_to_string(value);
    const bool painted = text && std::string_view(text) == kWeekPaintedMessage;
    g_free(text);
    if (!painted) return;
    week_painted = true;
    print_mark("week_painted_epoch_ns");
  }

  void on_mapped() {
    // A window can be mapped more than once in its life, and only the first time belongs to the
    // start-up measurement.
    if (mapped_once) return;
    mapped_once = true;
    print_mark("window_mapped_epoch_ns");
  }

  void on_loaded() {
    if (loaded_once) return;
    loaded_once = true;
    if (options.mode == LaunchMode::kBenchStartup) {
      print_mark("load_finished_epoch_ns");
      // Stay a moment so the caller can sample the processes' memory.
      g_timeout_add(
          bench_stay_ms(std::getenv("FERROWIN_BENCH_STAY_MS")),
          +[](gpointer data) -> gboolean {
            static_cast<Impl*>(data)->self.request_exit();
            return G_SOURCE_REMOVE;
          },
          this);
    } else if (options.mode == LaunchMode::kSelfTest) {
      run_self_test();
    }
  }

  void on_load_failed(const char* uri, const GError* error) {
    // The unattended modes turn a failed load into exit status 1. In the other modes nothing is
    // done here, and the handler's FALSE leaves WebKit to show its own error page.
    if (options.mode == LaunchMode::kSelfTest || options.mode == LaunchMode::kBenchStartup) {
      std::printf("FAIL: page load: %s: %s\n", uri ? uri : "", error ? error->message : "");
      std::fflush(stdout);
      exit_status = 1;
      self.request_exit();
    }
  }

  // A crashed page would leave the window blank: load it again, but give up
  // when it keeps crashing right away rather than loop.
  std::int64_t last_crash_ns = 0;
  void on_web_process_gone(WebKitWebProcessTerminationReason reason) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || !view || exiting) return;
    const std::int64_t now = g_get_monotonic_time() * 1000;
    // Zero means no crash so far. A first crash reloads the page; a second one 4 s later does not,
    // while one 12 s later does. The time is updated on each crash, so the 10 s count from the
    // latest one, reloaded or not.
    const bool crashed_again_soon = last_crash_ns != 0 && now - last_crash_ns < 10'000'000'000;
    last_crash_ns = now;
    std::fprintf(stderr, "the page's web process ended unexpectedly%s\n",
                 crashed_again_soon ? "; not reloading it again so soon" : "; reloading");
    if (!crashed_again_soon) webkit_web_view_load_uri(view, config.start_url().c_str());
  }

  void run_self_test() {
    const std::string body = self_test_script();
    // Returns at once; the script's promise is awaited by WebKit and the callback below runs on
    // the main loop with the result.
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          auto* impl = static_cast<Impl*>(data);
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(source), result, &error);
          std::string text;
          if (value) {
            char* raw = jsc_value_to_string(value);
            text = raw ? raw : "";
            g_free(raw);
            g_object_unref(value);
          } else {
            // This text is not JSON, so self_test_report() turns it into a failure like any other
            // unreadable answer.
            text = std::string("script failed: ") + (error ? error->message : "unknown error");
            g_clear_error(&error);
          }
          auto report = self_test_report(text);
          std::fputs(report.text.c_str(), stdout);
          std::fflush(stdout);
          // Set before the exit request, because run() returns this value once the loop has ended.
          impl->exit_status = report.passed ? 0 : 1;
          impl->self.request_exit();
        },
        this);
  }

  void arm_mode_deadline() {
    // These modes run with nobody there to close the window, so a page that never finishes would
    // keep the process alive for good.
    if (options.mode != LaunchMode::kSelfTest && options.mode != LaunchMode::kBenchStartup) return;
    g_timeout_add_seconds(
        60,
        +[](gpointer data) -> gboolean {
          auto* impl = static_cast<Impl*>(data);
          std::printf("FAIL: page did not finish loading within 60 s\n");
          std::fflush(stdout);
          impl->exit_status = 1;
          impl->self.request_exit();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  void install_signal_handlers() {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
      // GLib delivers these on the main loop, not inside a raw signal handler, so the callback may
      // save files and destroy widgets. Staying installed means a second signal is absorbed by the
      // exit latch, and the stored ids remain valid for the destructor.
      signal_sources.push_back(g_unix_signal_add(
          sig,
          +[](gpointer data) -> gboolean {
            static_cast<Impl*>(data)->self.request_exit();
            return G_SOURCE_CONTINUE;
          },
          this));
    }
  }
};

Shell::Shell(Configuration config, LaunchOptions options, ShellHooks hooks)
    : impl_(
          std::make_unique<Impl>(*this, std::move(config), std::move(options), std::move(hooks))) {}

Shell::~Shell() {
  // The sources go first because they carry a pointer to the Impl. Destroying the window runs the
  // "destroy" handler, which writes to the Impl; it still exists, as members are released only
  // after this body.
  for (guint id : impl_->signal_sources) g_source_remove(id);
  if (impl_->window) gtk_widget_destroy(impl_->window);
}

int Shell::run() {
  Impl& d = *impl_;
  d.create_context();
  d.create_content_manager();
  // The factory runs before the window exists, so main_window() and main_view() return null during
  // it. The refusing router covers a missing factory or one that returns null, so the page's first
  // command always finds a router.
  if (d.hooks.make_router) d.router = d.hooks.make_router(*this);
  if (!d.router) d.router = std::make_unique<RefusingRouter>();
  d.create_window();
  d.restore_state();
  d.install_signal_handlers();
  d.arm_mode_deadline();
  if (d.options.mode == LaunchMode::kBenchStartup) {
    // Connected before the window is shown, or the first mapping would be missed.
    g_signal_connect(d.window, "map-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                       static_cast<Impl*>(data)->on_mapped();
                       return FALSE;
                     }),
                     &d);
  }
  gtk_widget_show_all(d.window);
#ifdef GDK_WINDOWING_WAYLAND
  // GTK 3 reads only DESKTOP_STARTUP_ID; a launcher on Wayland may set the
  // newer name alone, and the first presentation spends it.
  const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
  // Has to come before the window is presented. An empty token counts as none, and on X11 the
  // variable is ignored.
  if (token && *token && d.compositor_places) {
    gdk_wayland_display_set_startup_notification_id(gdk_display_get_default(), token);
  }
#endif
  gtk_window_present(GTK_WINDOW(d.window));
  webkit_web_view_load_uri(d.view, d.config.start_url().c_str());
  // The setup hook gets a shell whose window and view exist, but the main loop is not running yet.
  if (d.hooks.setup) d.hooks.setup(*this);
  // A signal that came while starting up is honoured now that the window can be saved.
  if (take_early_exit_request()) request_exit();
  if (d.options.mode == LaunchMode::kBenchStartup) {
    std::printf("shell_ready_epoch_ns: %lld\n", static_cast<long long>(epoch_ns()));
    std::fflush(stdout);
  }
  // An exit requested during setup has already destroyed the window, and nothing would be left to
  // end a loop started now.
  if (!d.exiting) gtk_main();
  // Facilities go before the GTK objects they may point at.
  d.router.reset();
  return d.exit_status;
}

void Shell::run_on_main(std::function<void()> work) { post_to_main(std::move(work)); }

// Can be called away from the main thread, since the view is looked up only when the posted work
// runs. The event's text is moved into that work, but the Shell must still exist by then.
void Shell::emit(std::string event, std::string payload_json) {
  post_to_main([this, event = std::move(event), payload = std::move(payload_json)] {
    run_script(emit_script(event, payload));
  });
}

void Shell::run_script(std::string script) {
  // Scripts that arrive after the window is gone are dropped.
  if (impl_->view) compat::run_script(impl_->view, script.c_str());
}

void Shell::request_exit() {
  Impl& d = *impl_;
  // Signals, the page, timers and the self-test can all ask for the exit; the first one wins.
  if (d.exiting) return;
  d.exiting = true;
  if (d.window) {
    // Saving has to come first, as it reads the size, position and state from the live window.
    d.save_state();
    gtk_widget_destroy(d.window);  // "destroy" ends the loop
  } else if (gtk_main_level() > 0) {
    gtk_main_quit();
  }
}

// Null before run() creates the window and again after it is destroyed; the same holds for the
// view and the buttons below.
GtkWindow* Shell::main_window() { return impl_->window ? GTK_WINDOW(impl_->window) : nullptr; }

WebKitWebView* Shell::main_view() { return impl_->view; }

GtkWidget* Shell::window_buttons() { return impl_->buttons; }

// The reference points into the shell's own configuration and must not be kept beyond the Shell.
const WindowDefinition& Shell::main_window_definition() const {
  return impl_->config.main_window();
}

}  // namespace ferrowin
