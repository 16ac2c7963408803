#pragma once

// The seam between the page's command channel and the code that serves it.
// The shell turns every invocation from the page into one `dispatch` call; a
// router answers through the ReplyGuard it is handed, from any thread, at any
// later time, exactly once.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "lib/commands_main_thread.hpp"

typedef struct _GtkWindow GtkWindow;
typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace ferrowin {

struct WindowDefinition;

// Error text the page receives when a command's reply is dropped unanswered.
inline constexpr std::string_view kReplyDroppedText = "command ended without an answer";

// The refusal for a name nobody serves; the page matches this text exactly.
std::string unknown_command_text(std::string_view name);

// Answers one invocation exactly once. Move-only; destroying a guard that has
// not answered answers kReplyDroppedText, so the page's promise always settles.
// A guard belongs to one thread at a time; the sink it wraps must be callable
// from any thread (the shell's sink hops to the main loop itself).
class ReplyGuard {
 public:
  // ok == true: `text` is the JSON text of the result ("null", "\"granted\"",
  // "{\"lat\":1,\"lng\":2}"). ok == false: `text` is the error message.
  using Sink = std::function<void(bool ok, std::string text)>;

  ReplyGuard() = default;
  explicit ReplyGuard(Sink sink) : sink_(std::move(sink)) {}
  ReplyGuard(ReplyGuard&& other) noexcept : sink_(std::exchange(other.sink_, nullptr)) {}
  ReplyGuard& operator=(ReplyGuard&& other) noexcept;
  ReplyGuard(const ReplyGuard&) = delete;
  ReplyGuard& operator=(const ReplyGuard&) = delete;
  ~ReplyGuard();

  // The page's promise resolves with JSON.parse(result_json).
  void resolve(std::string result_json);
  // The page's promise rejects with `message` as a plain string.
  void reject(std::string message);
  // True until the guard has answered (or been moved from).
  bool pending() const { return static_cast<bool>(sink_); }

 private:
  void answer(bool ok, std::string text);
  Sink sink_;
};

class CommandRouter {
 public:
  virtual ~CommandRouter() = default;
  // Called on the main thread for every invocation; must not block. `args_json`
  // is the JSON text of the arguments as the page sent them ("{}" when none
  // were given); it need not be an object.
  virtual void dispatch(std::string_view name, std::string_view args_json, ReplyGuard reply) = 0;
};

// Serves nothing: every name is refused with unknown_command_text(name).
class RefusingRouter final : public CommandRouter {
 public:
  void dispatch(std::string_view name, std::string_view args_json, ReplyGuard reply) override;
};

// What the running shell offers to host code (routers, menus, title bar, ...).
// Unless marked otherwise, call only on the main thread.
class HostContext {
 public:
  virtual ~HostContext() = default;

  // Any thread. Queues `work` on the GTK main loop; dropped if the loop has
  // already ended.
  virtual void run_on_main(std::function<void()> work) = 0;

  // Any thread. Delivers `payload_json` to the page's listeners of `event`
  // (registered through the injected API object's event.listen).
  virtual void emit(std::string event, std::string payload_json) = 0;

  // Runs a script in the main window's page; failures are ignored.
  virtual void run_script(std::string script) = 0;

  // Ends the application the way closing the window does (state saved, status 0).
  virtual void request_exit() = 0;

  // The window labelled "main" and its web view; nullptr once it is gone.
  virtual GtkWindow* main_window() = 0;
  virtual WebKitWebView* main_view() = 0;
  // The box holding the window buttons drawn over the page's top-left corner.
  virtual GtkWidget* window_buttons() = 0;
  // The configuration's definition of the window "main" (size, buttons, ...).
  virtual const WindowDefinition& main_window_definition() const = 0;
};

// The shell's main loop as a MainThread, for facilities that post their results back.
class HostMainThread final : public MainThread {
 public:
  explicit HostMainThread(HostContext& host) : host_(host) {}
  std::optional<std::string> post(std::function<void()> work) override {
    host_.run_on_main(std::move(work));
    return std::nullopt;
  }

 private:
  HostContext& host_;
};

}  // namespace ferrowin
