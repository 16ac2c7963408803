#pragma once

// Puts the window buttons back at their configured place once resizes and focus changes
// have settled: each event takes the next generation, and a re-application scheduled
// 450 ms later acts only when no later event has arrived since.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "lib/commands_main_thread.hpp"

namespace ferrowin {

enum class WindowEvent {
  kResized,
  kFocused,
  kUnfocused,
  kMoved,
  kCloseRequested,
  kDestroyed,
  kScaleFactorChanged,
  kFileDrop,
  kThemeChanged,
};

inline constexpr std::chrono::milliseconds kReapplyDelay{450};

// Timers that run their work later without blocking a thread.
class Timers {
 public:
  virtual ~Timers() = default;
  virtual void after(std::chrono::milliseconds delay, std::function<void()> work) = 0;
};

class TitlebarInset {
 public:
  // `reapply_inset` runs on the main thread.
  TitlebarInset(Timers& timers, MainThread& main, std::function<void()> reapply_inset);

  void handle_window_event(WindowEvent event);
  void schedule_reapply(std::uint64_t generation);
  std::uint64_t reapply_generation() const { return reapply_generation_.load(); }

 private:
  Timers& timers_;
  MainThread& main_;
  std::function<void()> reapply_inset_;
  std::atomic<std::uint64_t> reapply_generation_{0};
};

// Where the buttons are, in logical pixels, as measured on the window.
struct InsetMeasure {
  // The outer button's edge from the window's edge on the buttons' side (the
  // left edge of the close button for buttons on the left), and the
  // container's margin on that side.
  int close_x = 0;
  int container_margin_start = 0;
  int container_height = 0;  // the box holding the buttons, without its margins
  int button_height = 0;
  bool fullscreen = false;
};

struct InsetPlacement {
  int margin_start = 0;
  int margin_top = 0;
  int margin_bottom = 0;
  bool operator==(const InsetPlacement&) const = default;
};

// The container's margins that put the close button at `x` and make the button area `y`
// taller than a button; nothing in full screen.
std::optional<InsetPlacement> compute_inset(const InsetMeasure& measure, int x, int y);

}  // namespace ferrowin
