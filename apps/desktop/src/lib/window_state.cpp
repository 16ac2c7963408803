#include "lib/window_state.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>

namespace ferrowin {

namespace {

using json = nlohmann::json;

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

bool overlaps(const PixelRect& a, const PixelRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

WindowStates parse_window_states(std::string_view text) {
  WindowStates states;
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
  return doc.dump();
}

std::optional<WindowState> usable_window_state(const WindowStates& states, std::string_view label,
                                               const std::vector<PixelRect>& monitors,
                                               std::uint32_t min_width, std::uint32_t min_height) {
  auto it = states.find(label);
  if (it == states.end()) return std::nullopt;
  WindowState s = it->second;
  if (s.width == 0 || s.height == 0) return std::nullopt;
  s.width = std::max(s.width, min_width);
  s.height = std::max(s.height, min_height);
  PixelRect frame{s.x, s.y, s.width, s.height};
  bool on_screen = false;
  for (const auto& monitor : monitors) on_screen = on_screen || overlaps(frame, monitor);
  if (!on_screen) return std::nullopt;
  return s;
}

WindowStates load_window_states(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::string text(std::istreambuf_iterator<char>(in), {});
  return parse_window_states(text);
}

bool save_window_states(const std::filesystem::path& file, const WindowStates& states,
                        std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
  };
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);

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
  if (::rename(tmpl.c_str(), file.c_str()) != 0) {
    int saved = errno;
    ::unlink(tmpl.c_str());
    errno = saved;
    return fail("cannot replace " + file.string());
  }
  return true;
}

}  // namespace ferrowin
