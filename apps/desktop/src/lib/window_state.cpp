/*
 * Turns window states into JSON text and back, keeps them in a file, and decides whether a saved
 * state still suits the present monitors. On the way in, load_window_states() reads a bounded
 * amount and parse_window_states() keeps the complete records; usable_window_state() then looks up
 * one label and has fit_window_state() adjust its size. On the way out, save_window_states()
 * writes the serialized text to a temporary file and renames it. Unusable input leads to fewer or
 * no states rather than an error, while a failed save returns false with a reason.
 */
#include "lib/window_state.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "lib/json_text.hpp"

namespace ferrowin {

namespace {

using json = nlohmann::json;

// The JSON library stores non-negative literals as unsigned and negative ones as signed, so each
// kind is compared in its own type. For a 32-bit unsigned field 4294967295 passes, while
// 4294967296 and -1 fail; 1.0 is not an integer and fails too. On failure `out` is left alone.
template <typename Int>
bool read_int(const json& record, const char* key, Int& out) {
  auto it = record.find(key);
  if (it == record.end() || !it->is_number_integer()) return false;
  if (it->is_number_unsigned()) {
    auto v = it->get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) return false;
    out = static_cast<Int>(v);
    return true;
  }
  auto v = it->get<std::int64_t>();
  if (v < static_cast<std::int64_t>(std::numeric_limits<Int>::min()) ||
      v > static_cast<std::int64_t>(std::numeric_limits<Int>::max())) {
    return false;
  }
  out = static_cast<Int>(v);
  return true;
}

bool read_bool(const json& record, const char* key, bool& out) {
  auto it = record.find(key);
  if (it == record.end() || !it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

std::optional<WindowState> parse_record(const json& record) {
  if (!record.is_object()) return std::nullopt;
  WindowState s;
  bool ok =
      read_int(record, "width", s.width) && read_int(record, "height", s.height) &&
      read_int(record, "x", s.x) && read_int(record, "y", s.y) &&
      read_int(record, "prev_x", s.prev_x) && read_int(record, "prev_y", s.prev_y) &&
      read_bool(record, "maximized", s.maximized) && read_bool(record, "visible", s.visible) &&
      read_bool(record, "decorated", s.decorated) && read_bool(record, "fullscreen", s.fullscreen);
  if (!ok) return std::nullopt;
  return s;
}

// Spans 0 to 100 and 80 to 180 share min(100, 180) - max(0, 80) = 20. Both sides are tested for
// being positive, since two negative gaps would multiply to a positive area.
std::int64_t overlap_area(const PixelRect& a, const PixelRect& b) {
  const std::int64_t w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const std::int64_t h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

// The comparisons are strict, so touching edges do not count: a window at x 1920 is not on a
// monitor that spans 0 to 1920.
bool overlaps(const PixelRect& a, const PixelRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

WindowStates parse_window_states(std::string_view text) {
  WindowStates states;
  // With exceptions off, bad or empty text gives a discarded value, which the object test rejects
  // as well.
  json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return states;
  for (const auto& [label, record] : doc.items()) {
    if (auto state = parse_record(record)) states.emplace(label, *state);
  }
  return states;
}

std::string serialize_window_states(const WindowStates& states) {
  json doc = json::object();
  for (const auto& [label, s] : states) {
    // The keys must match those in parse_record(), which requires all of them; a renamed one would
    // drop the record on the next load.
    doc[label] = {{"width", s.width},
                  {"height", s.height},
                  {"x", s.x},
                  {"y", s.y},
                  {"prev_x", s.prev_x},
                  {"prev_y", s.prev_y},
                  {"maximized", s.maximized},
                  {"visible", s.visible},
                  {"decorated", s.decorated},
                  {"fullscreen", s.fullscreen}};
  }
  return json_text(doc);
}

WindowState fit_window_state(WindowState s, const std::vector<PixelRect>& work_areas,
                             std::uint32_t min_width, std::uint32_t min_height) {
  if (!work_areas.empty()) {
    const PixelRect frame{s.x, s.y, s.width, s.height};
    const PixelRect* home = &work_areas.front();
    // Starting at 0 with a strict comparison keeps the first area when none overlaps, and the
    // earlier one on a tie. A window from x 1800 to 2200 shares 120 columns with a monitor ending
    // at 1920 and 280 with the next, so the next wins if the heights shared are equal.
    std::int64_t best = 0;
    for (const auto& area : work_areas) {
      if (auto shared = overlap_area(frame, area); shared > best) {
        best = shared;
        home = &area;
      }
    }
    const auto limit = [](std::uint32_t size, std::int64_t available) {
      return available > 0 ? static_cast<std::uint32_t>(std::min<std::int64_t>(size, available))
                           : size;
    };
    s.width = limit(s.width, home->width);
    s.height = limit(s.height, home->height);
  }
  // Applied last, so the minimum beats the work area: width 1000 in an area of 800 with a minimum
  // of 900 becomes 800, then 900.
  s.width = std::max(s.width, min_width);
  s.height = std::max(s.height, min_height);
  return s;
}

std::optional<WindowState> usable_window_state(const WindowStates& states, std::string_view label,
                                               const std::vector<PixelRect>& monitors,
                                               std::uint32_t min_width, std::uint32_t min_height,
                                               WindowPlacement placement) {
  auto it = states.find(label);
  if (it == states.end()) return std::nullopt;
  WindowState s = it->second;
  // Tested before the minimum is applied, which would otherwise hide a zero size.
  if (s.width == 0 || s.height == 0) return std::nullopt;
  // Raised before the overlap test, so the test sees the size the window will have: at x -50, a
  // width of 10 misses a monitor starting at 0, but a minimum of 400 reaches it.
  s.width = std::max(s.width, min_width);
  s.height = std::max(s.height, min_height);
  if (placement == WindowPlacement::kCompositor) {
    // The saved position means nothing here; it is kept for a later X11 session.
    std::vector<PixelRect> first;
    // Only one area is passed on, so the saved position cannot influence which monitor limits the
    // size.
    if (!monitors.empty()) first.push_back(monitors.front());
    WindowState placed = fit_window_state(s, first, min_width, min_height);
    s.width = placed.width;
    s.height = placed.height;
    return s;
  }
  PixelRect frame{s.x, s.y, s.width, s.height};
  bool on_screen = false;
  for (const auto& monitor : monitors) on_screen = on_screen || overlaps(frame, monitor);
  if (!on_screen) return std::nullopt;
  return fit_window_state(s, monitors, min_width, min_height);
}

WindowStates load_window_states(const std::filesystem::path& file) {
  // Non-blocking, so a FIFO at the path cannot stall start-up; then only a
  // regular file of a sane size is read at all.
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {};
  struct stat info {};
  std::string text;
  // Asked of the open descriptor, not the path, so the answer is about the very file that is read.
  bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                static_cast<std::uint64_t>(info.st_size) <= kMaxWindowStateBytes;
  while (usable) {
    char buffer[4096];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) usable = false;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // The file may grow while we read it.
    if (text.size() > kMaxWindowStateBytes) usable = false;
  }
  ::close(fd);
  return usable ? parse_window_states(text) : WindowStates{};
}

bool save_window_states(const std::filesystem::path& file, const WindowStates& states,
                        std::string* error) {
  // Builds its message from errno, which is why the error paths below save errno before cleaning
  // up and restore it afterwards.
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
  };
  std::error_code ec;
  // A failure here is not reported by itself; if the folder is missing, mkstemp() fails next and
  // gives the reason.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);

  // Lies beside the target because rename() cannot cross file systems. mkstemp() fills in the X
  // characters in place, so tmpl then holds the real name.
  std::string tmpl = file.string() + ".XXXXXX";
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return fail("cannot create a temporary file beside " + file.string());
  const std::string text = serialize_window_states(states);
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int saved = errno;
      ::close(fd);
      ::unlink(tmpl.c_str());
      errno = saved;
      return fail("cannot write " + tmpl);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int saved = errno;
    ::unlink(tmpl.c_str());
    errno = saved;
    return fail("cannot flush " + tmpl);
  }
  // The text is complete and synced by now, so the name passes from the old whole file to the new
  // whole one.
  if (::rename(tmpl.c_str(), file.c_str()) != 0) {
    int saved = errno;
    ::unlink(tmpl.c_str());
    errno = saved;
    return fail("cannot replace " + file.string());
  }
  return true;
}

}  // namespace ferrowin
