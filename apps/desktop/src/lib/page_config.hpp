#pragma once

// What the host tells the page about this run before any page script runs:
// the cloud service's address when it was set at launch, and where the
// window buttons sit. The page reads it from the API object's `config`.

#include <optional>
#include <string>
#include <string_view>

namespace ferrowin {

enum class ButtonsSide { kLeft, kRight, kNone };

// The window buttons as the desktop lays them out: one group on one side of
// the title bar, in the desktop's order.
struct WindowButtonsLayout {
  ButtonsSide side = ButtonsSide::kLeft;
  // A GtkHeaderBar decoration layout holding only the buttons this window
  // draws ("close,minimize,maximize:" or ":minimize,maximize,close").
  std::string header_layout;
  bool operator==(const WindowButtonsLayout&) const = default;
};

// Reads a `gtk-decoration-layout` value ("menu:minimize,maximize,close").
// The window has no application menu or icon, so only close, minimize and
// maximize are kept; when both sides hold some, they are drawn together on
// the side of the close button, since the page leaves room on one side only.
WindowButtonsLayout window_buttons_layout(std::string_view decoration_layout);

std::string_view buttons_side_name(ButtonsSide side);

// The script that adds `config` to the API object:
// { apiBase: string | null, windowButtons: "left" | "right" | "none" }.
std::string page_config_script(const std::optional<std::string>& api_base, ButtonsSide side);

}  // namespace ferrowin
