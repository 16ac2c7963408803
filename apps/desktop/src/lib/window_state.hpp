#pragma once

// The saved place and size of each window, keyed by window label, in the
// ".window-state.json" format. Everything here is plain data and files; the
// GTK side measures and applies it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrowin {

inline constexpr std::string_view kWindowStateFileName = ".window-state.json";
// A state file larger than this is not one we wrote; it is ignored unread.
inline constexpr std::size_t kMaxWindowStateBytes = std::size_t{64} * 1024;

struct WindowState {
  std::uint32_t width = 0;  // physical pixels
  std::uint32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t prev_x = 0;
  std::int32_t prev_y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;

  bool operator==(const WindowState&) const = default;
};

using WindowStates = std::map<std::string, WindowState, std::less<>>;

struct PixelRect {
  std::int64_t x = 0, y = 0, width = 0, height = 0;
};

// Parses the file's text. A record with a missing field, a field of the wrong
// type or out of its integer range is dropped; text that is not a JSON object
// yields an empty map.
WindowStates parse_window_states(std::string_view text);
std::string serialize_window_states(const WindowStates& states);

// `state` with its size brought within the work area it overlaps most (the
// first one when it overlaps none), and then raised to the minimum. No areas:
// only the minimum applies.
WindowState fit_window_state(WindowState state, const std::vector<PixelRect>& work_areas,
                             std::uint32_t min_width, std::uint32_t min_height);

// Who places the window: the client, from the saved position (X11), or the
// compositor, which tells clients no global position at all (Wayland).
enum class WindowPlacement { kSaved, kCompositor };

// The saved state of `label` if it can be used on these monitors (their work
// areas): it must have a non-zero size and, when its position is used, overlap
// at least one monitor. The size is fitted as by fit_window_state, to the
// monitor it overlaps most or, when the compositor places it, to the first.
// std::nullopt means "use the window definition's defaults".
std::optional<WindowState> usable_window_state(const WindowStates& states, std::string_view label,
                                               const std::vector<PixelRect>& monitors,
                                               std::uint32_t min_width, std::uint32_t min_height,
                                               WindowPlacement placement = WindowPlacement::kSaved);

// File access. Reading gives no states unless the path is a regular file (or a
// link to one) of at most kMaxWindowStateBytes; it never blocks on a FIFO or a
// device and never throws. Writing
// goes to a temporary file in the same directory that is then renamed over
// the old one, so a crash never leaves a half-written file behind.
WindowStates load_window_states(const std::filesystem::path& file);
bool save_window_states(const std::filesystem::path& file, const WindowStates& states,
                        std::string* error = nullptr);

}  // namespace ferrowin
