/*
 * Reduces the desktop's title bar layout to one group of buttons on one side, and builds the
 * script that tells the page which side that is. The layout string is split at its colon, each
 * half is filtered, and the halves are merged on the chosen side. The script passes its values as
 * JSON text that the page parses, so they arrive as data and not as code.
 */
#include "lib/page_config.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "lib/bridge.hpp"

namespace ferrowin {

namespace {

// Keeps the order of first appearance and drops unknown names, blanks and repeats: " close ,
// icon,maximize,close" gives close, maximize. With no comma left, substr() takes the whole rest
// and the loop ends.
std::vector<std::string> window_buttons_in(std::string_view part) {
  std::vector<std::string> found;
  while (!part.empty()) {
    auto comma = part.find(',');
    auto item = part.substr(0, comma);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    const bool known = item == "close" || item == "minimize" || item == "maximize";
    if (known && std::find(found.begin(), found.end(), item) == found.end()) {
      found.emplace_back(item);
    }
    if (comma == std::string_view::npos) break;
    part.remove_prefix(comma + 1);
  }
  return found;
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += ',';
    out += item;
  }
  return out;
}

}  // namespace

// Without a colon the whole text counts as the left side. "minimize:close" becomes
// ":minimize,close" on the right, because close is there, and the left side's buttons still come
// first in the group.
WindowButtonsLayout window_buttons_layout(std::string_view decoration_layout) {
  auto colon = decoration_layout.find(':');
  auto left = window_buttons_in(decoration_layout.substr(0, colon));
  auto right = colon == std::string_view::npos
                   ? std::vector<std::string>{}
                   : window_buttons_in(decoration_layout.substr(colon + 1));
  auto has_close = [](const std::vector<std::string>& items) {
    return std::find(items.begin(), items.end(), "close") != items.end();
  };
  // The close button's side, else the side that has any buttons.
  if (left.empty() && right.empty()) return WindowButtonsLayout{ButtonsSide::kNone, ":"};
  // Left wins when both sides have a close button, and also when neither has one but the left
  // holds some other button, as in "minimize:maximize".
  const bool on_left = has_close(left) || (!has_close(right) && !left.empty());
  const ButtonsSide side = on_left ? ButtonsSide::kLeft : ButtonsSide::kRight;
  std::vector<std::string> all = left;
  for (const auto& item : right) {
    if (std::find(all.begin(), all.end(), item) == all.end()) all.push_back(item);
  }
  auto group = joined(all);
  return WindowButtonsLayout{side, side == ButtonsSide::kLeft ? group + ":" : ":" + group};
}

std::string_view buttons_side_name(ButtonsSide side) {
  switch (side) {
    case ButtonsSide::kLeft:
      return "left";
    case ButtonsSide::kRight:
      return "right";
    case ButtonsSide::kNone:
      break;
  }
  // These strings are what the page compares against, so they must match the values it expects.
  return "none";
}

// Has to run after the script that creates the API object, or it returns without doing anything. A
// second run also changes nothing, since the property already exists and is neither writable nor
// configurable.
std::string page_config_script(const std::optional<std::string>& api_base, ButtonsSide side) {
  nlohmann::json config = {
      {"apiBase", api_base ? nlohmann::json(*api_base) : nlohmann::json(nullptr)},
      {"windowButtons", std::string(buttons_side_name(side))},
  };
  // The replace handler swaps invalid UTF-8 for U+FFFD; the default handler would throw on such an
  // address.
  const auto text = config.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return "(() => {\n"
         "  \"use strict\";\n"
         "  const api = window.__FERROWIN__;\n"
         "  if (!api || Object.prototype.hasOwnProperty.call(api, \"config\")) return;\n"
         "  const config = Object.freeze(JSON.parse(" +
         js_string_literal(text) +
         "));\n"
         "  Object.defineProperty(api, \"config\", { value: config, enumerable: true });\n"
         "})();";
}

}  // namespace ferrowin
