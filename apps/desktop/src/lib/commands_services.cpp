/*
 * Connects desktop facilities such as notifications, location, links, updates and the global
 * shortcut to the shell, through hooks that share one ServicesState. The before_start hook claims
 * the single instance and records the start links, make_router builds the runtime, the services
 * and the command router, and setup adds the menu, shortcut and title bar. make_router uses what
 * before_start stored, so it has to run later. A page call passes through the injected scripts to
 * an operation in the router, which either answers on the spot or sends its work to the blocking
 * pool and answers when that ends.
 */
#include "lib/commands_services.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "geolocation/geoclue_manager.hpp"
#include "lib/commands.hpp"
#include "lib/config.hpp"
#include "lib/deep_links.hpp"
#include "lib/json_text.hpp"
#include "lib/menu.hpp"
#include "lib/opener.hpp"
#include "lib/shortcut.hpp"
#include "lib/single_instance.hpp"
#include "lib/updater.hpp"
#include "lib/window_move.hpp"
#include "notifications/freedesktop_centre.hpp"
#include "titlebar/titlebar_gtk.hpp"

namespace ferrowin {

namespace {

using nlohmann::json;

// Test-only: a fixed position instead of GeoClue, honoured only in diagnostic launches
// (automation, benchmarks), never in a normal one.
constexpr const char* kTestPositionVariable = "FERROWIN_TEST_POSITION";

// Filled in stages: claim sets the launch, links and guard, make_router the runtime and services,
// and setup the shortcut and title bar. The hooks hold it by shared pointer. Callbacks kept by
// something the state itself owns should hold it weakly, or the two would keep each other alive.
struct ServicesState {
  LaunchInfo launch;
  std::unique_ptr<InstanceGuard> guard;
  std::shared_ptr<DeepLinks> deep_links;
  std::shared_ptr<TaskRuntime> runtime;
  std::shared_ptr<ManagerCell> manager;
  std::shared_ptr<NotificationService> notifications;
  std::shared_ptr<NotificationClicks> clicks;
  std::shared_ptr<Updater> updater;
  std::unique_ptr<GlobalShortcut> shortcut;
  // What the page's settings show: "pending" until the desktop has answered,
  // then "granted" or "unavailable". Main thread only.
  std::string shortcut_state = "pending";
  // Held only to keep the title bar attachment alive; a shared pointer to void still runs the
  // deleter of the object it was made from.
  std::shared_ptr<void> titlebar;
};

// Reads "lat,lng": "52.5,13.4" gives latitude 52.5 and longitude 13.4. With "52.5" alone only one
// number is read, so there is no fixed position and GeoClue is used. The range of the numbers is
// not checked.
std::optional<Position> test_position(const LaunchInfo& launch) {
  const char* value = std::getenv(kTestPositionVariable);
  if (!launch.diagnostic || !value) return std::nullopt;
  double lat = 0, lng = 0;
  if (std::sscanf(value, "%lf,%lf", &lat, &lng) != 2) return std::nullopt;
  return Position{lat, lng};
}

// What the launching desktop gave this launch to raise a window with.
std::string launch_activation_token() {
  // The first variable that is set and not empty wins, so the startup id serves only when there is
  // no activation token.
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return {};
}

// Decides whether this launch goes on. No value means carry on, with or without the guard; 0 means
// a running instance took the launch over; 1 means the claim failed in a normal launch.
std::optional<int> claim(ServicesState& state, const LaunchInfo& launch) {
  state.launch = launch;
  // The palette's link is the host's own; at start the window opens anyway.
  std::vector<std::string> start_args;
  // Only this instance's own copy is filtered. The hand-over below passes `launch.args` whole, so
  // an instance already running still sees the palette's link and can open the palette.
  for (const auto& arg : launch.args) {
    if (arg != kPaletteLink) start_args.push_back(arg);
  }
  // Set before the first return, because make_router dereferences it even when the launch runs
  // without a guard.
  state.deep_links = std::make_shared<DeepLinks>(std::move(start_args));
  auto folder = single_instance_folder(std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"));
  if (!folder) {
    std::fprintf(stderr, "ferrowin: running without the single-instance guard: %s\n",
                 folder.error().c_str());
    return std::nullopt;
  }
  // Diagnostic launches must test or drive a window of their own, never hand over to
  // (and report success for) an instance that happens to run.
  auto claimed =
      claim_instance(folder.value(), kApplicationId,
                     HandOver{launch.args, launch.working_directory, launch_activation_token()},
                     std::chrono::seconds(5),
                     launch.diagnostic ? WhenRunning::kRunBeside : WhenRunning::kHandOver);
  if (!claimed) {
    // A diagnostic launch goes on without the guard when the claim fails; a normal one stops,
    // since it could not tell whether another instance runs.
    if (launch.diagnostic) return std::nullopt;
    std::fprintf(stderr, "ferrowin: %s\n", claimed.error().c_str());
    return 1;
  }
  if (std::holds_alternative<HandedOver>(claimed.value())) return 0;
  if (std::holds_alternative<RunningBeside>(claimed.value())) return std::nullopt;
  // The two other results have returned by now, so the guard is what remains. A launch that got no
  // guard leaves this null, and make_router then installs no receiver for hand-overs.
  state.guard = std::move(std::get<std::unique_ptr<InstanceGuard>>(claimed.value()));
  return std::nullopt;
}

// Runs `work` on the blocking pool and answers `reply` with its JSON outcome.
void blocking_reply(TaskRuntime& runtime, ReplyGuard reply, std::function<Outcome<json>()> work) {
  // The runtime takes its callback as a std::function, which needs a copyable callable, so the
  // reply goes into a shared holder instead of being moved into the lambda.
  auto shared = std::make_shared<ReplyGuard>(std::move(reply));
  runtime.blocking<json>(std::move(work),
                         [shared](Outcome<json> outcome) { answer(*shared, outcome); });
}

// Handlers run on the main thread, so GTK is called directly, while work that may wait goes
// through blocking_reply. The runtime is captured by reference, which holds because the router
// that stores these handlers also owns a share of it. The host is a raw pointer and must outlive
// the router.
void add_facility_operations(HostCommandRouter& router, HostContext& host,
                             std::shared_ptr<ServicesState> state) {
  auto& runtime = router.runtime();
  auto notifications = state->notifications;

  router.add("plugin:notification|is_permission_granted",
             [&runtime, notifications](const json&, ReplyGuard reply) {
               blocking_reply(runtime, std::move(reply), [notifications]() -> Outcome<json> {
                 return json(notifications->shell_permission_granted());
               });
             });
  router.add("plugin:notification|request_permission",
             [&runtime, notifications](const json&, ReplyGuard reply) {
               blocking_reply(runtime, std::move(reply), [notifications]() -> Outcome<json> {
                 return json(notifications->shell_request_permission());
               });
             });
  router.add("plugin:notification|notify", [&runtime, notifications](const json& args,
                                                                     ReplyGuard reply) {
    // `value` throws on anything but an object; dispatch has already replaced such arguments with
    // an empty object. Without options, the default has no title and is refused below.
    json options = args.value("options", json::object());
    if (!options.is_object() || !options.contains("title") || !options["title"].is_string()) {
      reply.reject(invalid_args_text("plugin:notification|notify", "options",
                                     "a notification needs a title"));
      return;
    }
    std::string title = options["title"].get<std::string>();
    // The type is checked first because reading a number as a text would throw. A body of 5, or
    // none at all, becomes an empty text, whereas a title of 5 is refused.
    std::string body = options.value("body", json("")).is_string()
                           ? options.value("body", std::string())
                           : std::string();
    std::optional<std::string> tag;
    if (options.contains("tag") && options["tag"].is_string()) {
      tag = options["tag"].get<std::string>();
    }
    blocking_reply(runtime, std::move(reply), [notifications, title, body, tag]() -> Outcome<json> {
      auto shown = notifications->shell_notify(title, body, tag);
      if (!shown) return fail(shown.error());
      return json(nullptr);
    });
  });

  auto deep_links = state->deep_links;
  router.add("plugin:deep-link|get_current", [deep_links](const json&, ReplyGuard reply) {
    auto links = deep_links->start_links();
    // Without links the page gets null, which it can test directly; an empty array would count as
    // true in JavaScript.
    reply.resolve(links.empty() ? "null" : json_text(json(links)));
  });

  router.add("plugin:opener|open_url", [&runtime](const json& args, ReplyGuard reply) {
    auto url = required_text(args, "plugin:opener|open_url", "url");
    if (!url) return reply.reject(url.error());
    // The address is checked here and not only in the link script, because the page can also call
    // openUrl with an address of its own.
    if (!is_openable_address(url.value())) return reply.reject(refused_address_text(url.value()));
    blocking_reply(runtime, std::move(reply), [url = url.value()]() -> Outcome<json> {
      auto opened = open_address(url);
      if (!opened) return fail(opened.error());
      return json(nullptr);
    });
  });
  router.add("plugin:opener|reveal_item_in_dir", [&runtime](const json& args, ReplyGuard reply) {
    auto path = required_text(args, "plugin:opener|reveal_item_in_dir", "path");
    if (!path) return reply.reject(path.error());
    blocking_reply(runtime, std::move(reply), [path = path.value()]() -> Outcome<json> {
      auto shown = reveal_in_folder(path);
      if (!shown) return fail(shown.error());
      return json(nullptr);
    });
  });

  auto updater = state->updater;
  router.add("plugin:updater|check", [&runtime, updater](const json&, ReplyGuard reply) {
    blocking_reply(runtime, std::move(reply), [updater]() -> Outcome<json> {
      auto offered = updater->check();
      if (!offered) return fail(offered.error());
      // Having no update is a success with null, distinct from a failed check, which rejects. The
      // script's `check` relies on this to return either null or an object with
      // downloadAndInstall.
      if (!offered.value()) return json(nullptr);
      const auto& update = *offered.value();
      // Each inner pair starts with a text, so the JSON library builds an object from this list
      // and not an array of arrays.
      json result = {{"version", update.version},
                     {"currentVersion", std::string(kCurrentVersion)},
                     {"body", update.notes},
                     {"date", update.pub_date}};
      return result;
    });
  });
  // One handler serves both names below, so either one downloads as well as installs.
  auto install = [&runtime, updater](const json&, ReplyGuard reply) {
    blocking_reply(runtime, std::move(reply), [updater]() -> Outcome<json> {
      auto installed = updater->download_and_install();
      if (!installed) return fail(installed.error());
      return json(nullptr);
    });
  };
  router.add("plugin:updater|download_and_install", install);
  router.add("plugin:updater|install", install);

  HostContext* host_ptr = &host;
  router.add("plugin:process|exit", [host_ptr](const json&, ReplyGuard reply) {
    // The reply is resolved before the exit is requested, so the answer does not depend on what
    // still runs during shutdown.
    reply.resolve("null");
    host_ptr->request_exit();
  });
  router.add("plugin:process|restart", [host_ptr](const json&, ReplyGuard reply) {
    // The window state is saved by the exit; the new process image takes over at once.
    host_ptr->request_exit();
    // A successful relaunch replaces this process and does not return, so reaching the next line
    // means failure and the page gets the reason.
    auto relaunched = relaunch_self();
    reply.reject(relaunched.error());
  });

  std::weak_ptr<ServicesState> weak_state = state;
  router.add("plugin:global-shortcut|state", [weak_state](const json&, ReplyGuard reply) {
    // Once the services are gone the answer is "unavailable", the same text the page gets when the
    // shortcut could not be bound.
    auto alive = weak_state.lock();
    reply.resolve(json_text(json(alive ? alive->shortcut_state : std::string("unavailable"))));
  });

  router.add("plugin:window|is_fullscreen", [host_ptr](const json&, ReplyGuard reply) {
    GtkWindow* window = host_ptr->main_window();
    // A widget has no GdkWindow until it is realised, so a missing or unrealised window is
    // reported as not fullscreen.
    GdkWindow* surface = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
    bool fullscreen = surface && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN);
    reply.resolve(fullscreen ? "true" : "false");
  });
  // Title areas of the page: a press in one starts a window move, a
  // double-click toggles maximise.
  router.add("plugin:window|start_dragging", [host_ptr](const json&, ReplyGuard reply) {
    auto started = begin_window_move(host_ptr->main_window());
    if (!started) return reply.reject(started.error());
    reply.resolve("null");
  });
  router.add("plugin:window|internal_toggle_maximize", [host_ptr](const json&, ReplyGuard reply) {
    auto toggled = toggle_maximized(host_ptr->main_window());
    if (!toggled) return reply.reject(toggled.error());
    reply.resolve("null");
  });
  router.add("plugin:window|set_theme", [](const json& args, ReplyGuard reply) {
    // A missing theme reads as null and so turns the dark preference off, as does any value other
    // than "dark". The call resolves even when GTK has no default settings.
    auto theme = args.value("theme", json(nullptr));
    GtkSettings* settings = gtk_settings_get_default();
    if (settings) {
      // "light" and null (follow the system) both leave the theme's own default.
      gboolean dark = theme.is_string() && theme.get<std::string>() == "dark";
      g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
    }
    reply.resolve("null");
  });
}

}  // namespace

// Only fills in the hooks; nothing is claimed or built until the shell calls them. The closures
// share one state, so these hooks serve a single run of the host.
void install_host_services(ShellHooks& hooks) {
  auto state = std::make_shared<ServicesState>();

  hooks.before_start = [state](const LaunchInfo& launch) { return claim(*state, launch); };

  hooks.make_router = [state](HostContext& host) -> std::unique_ptr<CommandRouter> {
    state->runtime = std::make_shared<TaskRuntime>(2);
    auto fixed = test_position(state->launch);
    // The manager is made through a factory, so the choice between the fixed position and GeoClue
    // is settled here while the making is left to the cell.
    state->manager = std::make_shared<ManagerCell>([fixed]() -> std::unique_ptr<LocationManager> {
      if (fixed) return make_fixed_manager(*fixed);
      return make_geoclue_manager();
    });
    state->clicks = std::make_shared<NotificationClicks>();
    state->notifications = make_host_notification_service(state->clicks);
    state->updater = std::make_shared<Updater>(UpdaterSettings::from_environment());
    auto main = std::make_shared<HostMainThread>(host);
    auto manager = state->manager;
    CommandServices services;
    // Runs on the blocking pool, so it gets the main-thread poster for whatever must happen on the
    // event loop. Both captures are shared pointers and stay valid if a poll is still running
    // late.
    services.poll_position = [main, manager] { return poll_position(*main, manager); };
    services.notifications = state->notifications;
    auto router = std::make_unique<HostCommandRouter>(state->runtime, std::move(services));
    // Must follow the lines that set the notifications and the updater: the handlers copy those
    // pointers when they are registered and would otherwise keep null ones.
    add_facility_operations(*router, host, state);

    HostContext* host_ptr = &host;
    state->deep_links->set_emitter([host_ptr](std::string payload) {
      host_ptr->emit(std::string(kDeepLinkEvent), std::move(payload));
    });
    // A click on a tagged notification brings the window up and tells the page.
    state->clicks->watch([host_ptr](const std::string& tag) {
      show_main(*host_ptr);
      host_ptr->emit(std::string(kNotificationActivatedEvent), json_text(json{{"tag", tag}}));
    });
    if (state->guard) {
      // The state owns the guard that is given this callback, so a weak pointer keeps the two from
      // owning each other.
      std::weak_ptr<ServicesState> weak = state;
      state->guard->set_receiver([host_ptr, weak](HandOver handover) {
        // The rest touches windows and so is queued for the main thread. The state is looked up
        // when the work runs, not when it is queued, so a hand-over that comes too late is
        // dropped.
        host_ptr->run_on_main([host_ptr, weak, handover = std::move(handover)] {
          auto alive = weak.lock();
          if (!alive) return;
          // handle_second_instance: the other launch's arguments only carry links;
          // the palette's link is the host's own, the others are the page's.
          std::vector<std::string> links;
          // With the palette's link and one other argument, the palette is shown and the other
          // argument is forwarded. With no arguments the main window is just brought up and an
          // empty list is forwarded.
          bool palette = false;
          for (auto& arg : handover.args) {
            if (arg == kPaletteLink) {
              palette = true;
            } else {
              links.push_back(std::move(arg));
            }
          }
          if (palette) {
            show_palette(*host_ptr, handover.activation_token);
          } else {
            show_main(*host_ptr, handover.activation_token);
          }
          alive->deep_links->forward(links, handover.cwd);
        });
      });
    }
    return router;
  };

  hooks.setup = [state](HostContext& host) {
    auto menu = build_menu(standard_menu_bar("Ferrowin"));
    if (!menu) {
      std::fprintf(stderr, "error while running Ferrowin: %s\n", menu.error().c_str());
      std::exit(101);
    }
    install_menu(host, menu.value());

    HostContext* host_ptr = &host;
    // The key grab brings the window forward; the desktop's binding is
    // described to the user as also opening the palette, so it does.
    auto on_shortcut = [host_ptr](const Shortcut& shortcut, KeyState key_state) {
      handle_shortcut(shortcut, key_state, [host_ptr] { show_main(*host_ptr); });
    };
    auto on_portal_shortcut = [host_ptr](const Shortcut& shortcut, KeyState key_state) {
      handle_shortcut(shortcut, key_state, [host_ptr] { show_palette(*host_ptr); });
    };
    std::weak_ptr<ServicesState> weak = state;
    auto unavailable = [weak](const std::string& why) {
      std::fprintf(stderr, "%s%s\n", kShortcutUnavailable, why.c_str());
      if (auto alive = weak.lock()) alive->shortcut_state = "unavailable";
    };
    // On Wayland the answer comes later through the callbacks, so the state stays "pending" until
    // one of them runs. Elsewhere registration answers at once and the state is settled before
    // this hook ends.
    if (on_wayland_display()) {
      // Wayland lets no client grab keys: the desktop binds the shortcut, if it will.
      state->shortcut = bind_portal_shortcut(make_desktop_shortcut_portal(), kGlobalShortcut,
                                             on_portal_shortcut, unavailable, [weak] {
                                               if (auto alive = weak.lock())
                                                 alive->shortcut_state = "granted";
                                             });
    } else if (auto registered = register_global_shortcut(kGlobalShortcut, on_shortcut)) {
      state->shortcut = std::move(registered.value());
      state->shortcut_state = "granted";
    } else {
      // `registered` is still in scope in this branch, since a name declared in an `if` condition
      // also reaches its `else`.
      unavailable(registered.error());
    }

    const WindowDefinition& window = host.main_window_definition();
    state->titlebar = attach_titlebar_inset(host, window.button_x, window.button_y);
  };

  // The order matters: the link script stops at once if `api.opener` is missing, and the
  // facilities script is what adds it.
  hooks.init_scripts.push_back(facilities_script());
  hooks.init_scripts.push_back(link_routing_script());
}

// Script that gives the page named functions over the router's operations. It needs the core
// bridge and does nothing without it. A name the bridge already has is left as it is, and the ones
// added here cannot be reassigned. Operation names and argument keys must match those in
// add_facility_operations.
std::string facilities_script() {
  // sendNotification("Hi") sends the title "Hi" with an empty body, and a missing title becomes an
  // empty text, so the native title check passes. In the drag handler `detail` counts the presses:
  // 1 starts a move, 2 or more toggles maximise. A control blocks this only if it lies within the
  // region or is the region itself; one that encloses the region does not.
  return R"JS((() => {
  "use strict";
  const api = window.__FERROWIN__;
  if (!api || !api.core || !api.event) return;
  const invoke = api.core.invoke;
  const add = (name, value) => {
    if (!(name in api)) Object.defineProperty(api, name, { value, enumerable: true });
  };
  add("notification", Object.freeze({
    isPermissionGranted: () => invoke("plugin:notification|is_permission_granted"),
    requestPermission: () => invoke("plugin:notification|request_permission"),
    sendNotification: (options) => {
      const o = typeof options === "string" ? { title: options } : (options || {});
      const body = o.body === undefined || o.body === null ? "" : String(o.body);
      const tag = typeof o.tag === "string" ? { tag: o.tag } : {};
      return invoke("plugin:notification|notify", { options: { title: String(o.title ?? ""), body, ...tag } });
    },
  }));
  add("deepLink", Object.freeze({
    getCurrent: () => invoke("plugin:deep-link|get_current"),
    onOpenUrl: (handler) => api.event.listen("deep-link://new-url", (event) => handler(event.payload)),
  }));
  add("opener", Object.freeze({
    openUrl: (url) => invoke("plugin:opener|open_url", { url: String(url) }),
    revealItemInDir: (path) => invoke("plugin:opener|reveal_item_in_dir", { path: String(path) }),
  }));
  add("updater", Object.freeze({
    check: () => invoke("plugin:updater|check").then((update) => update ? Object.freeze({
      ...update,
      downloadAndInstall: () => invoke("plugin:updater|download_and_install"),
    }) : null),
  }));
  add("process", Object.freeze({
    exit: (code) => invoke("plugin:process|exit", { code: Number(code) || 0 }),
    relaunch: () => invoke("plugin:process|restart"),
  }));
  const current = Object.freeze({
    setTheme: (theme) => invoke("plugin:window|set_theme", { theme: theme ?? null }),
    isFullscreen: () => invoke("plugin:window|is_fullscreen"),
    startDragging: () => invoke("plugin:window|start_dragging"),
    toggleMaximize: () => invoke("plugin:window|internal_toggle_maximize"),
  });
  add("window", Object.freeze({ getCurrentWindow: () => current }));
  add("globalShortcut", Object.freeze({
    state: () => invoke("plugin:global-shortcut|state"),
  }));

  // Elements marked as drag regions act as the title bar: a primary press
  // moves the window, a double press toggles maximise. Controls inside a
  // region keep their clicks.
  const interactive = "a[href], button, input, select, textarea, label, summary, " +
    "[contenteditable]:not([contenteditable='false']), [role='button'], [role='link'], " +
    "[role='menuitem'], [role='tab'], [role='checkbox'], [role='switch'], [role='slider'], " +
    "[role='option'], [role='textbox'], [tabindex]:not([tabindex='-1'])";
  window.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || event.defaultPrevented) return;
    const target = event.target instanceof Element ? event.target : null;
    const region = target && target.closest("[data-drag-region]");
    if (!region) return;
    const control = target.closest(interactive);
    if (control && region.contains(control)) return;
    if (event.detail >= 2) {
      event.preventDefault();
      current.toggleMaximize().catch(() => {});
    } else if (event.detail === 1) {
      current.startDragging().catch(() => {});
    }
  });
})();)JS";
}

// Script that sends links meant for a new window to the desktop's own handler. A plain click on an
// ordinary link stays with the page; target "_blank", Ctrl or Shift sends it out.
std::string link_routing_script() {
  // The default action is cancelled only after the scheme has passed, so a "file:" link, for
  // example, keeps its normal behaviour. The composed path is searched so that a click on an
  // element inside the link, or within an open shadow tree, still finds it.
  return R"JS((() => {
  "use strict";
  const api = window.__FERROWIN__;
  if (!api || !api.opener) return;
  const schemes = new Set(["http:", "https:", "mailto:", "tel:"]);
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find((node) => node instanceof HTMLAnchorElement && node.href);
    if (!link) return;
    if (link.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try { url = new URL(link.href); } catch { return; }
    if (!schemes.has(url.protocol)) return;
    event.preventDefault();
    // The page shows the address when the desktop cannot open it.
    api.opener.openUrl(url.href).catch((error) => {
      window.dispatchEvent(new CustomEvent("ferrowin:open-failed", {
        detail: { url: url.href, reason: String(error) },
      }));
    });
  });
})();)JS";
}

}  // namespace ferrowin
