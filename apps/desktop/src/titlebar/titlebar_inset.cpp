/*
 * Waits for resizes and focus changes to settle before the buttons are placed again, and works out
 * the margins that place them.
 */
#include "titlebar/titlebar_inset.hpp"

#include <algorithm>

namespace ferrowin {

TitlebarInset::TitlebarInset(Timers& timers, MainThread& main, std::function<void()> reapply_inset)
    : timers_(timers), main_(main), reapply_inset_(std::move(reapply_inset)) {}

void TitlebarInset::handle_window_event(WindowEvent event) {
  // Other events return before the generation moves, so they don't push back a pending
  // re-application.
  switch (event) {
    case WindowEvent::kResized:
    case WindowEvent::kFocused:
    case WindowEvent::kUnfocused:
      break;
    default:
      return;
  }
  schedule_reapply(++reapply_generation_);
}

void TitlebarInset::schedule_reapply(std::uint64_t generation) {
  timers_.after(kReapplyDelay, [this, generation] {
    if (reapply_generation_.load() != generation) return;  // a later event wins
    main_.post(reapply_inset_);
  });
}

std::optional<InsetPlacement> compute_inset(const InsetMeasure& measure, int x, int y) {
  if (measure.fullscreen || measure.button_height <= 0) return std::nullopt;
  InsetPlacement placement;
  // Only the difference is added, as close_x already includes the margin: margin 4, close_x 10, x
  // 18 gives 12.
  placement.margin_start = std::max(0, measure.container_margin_start + (x - measure.close_x));
  // An odd extra of 15 splits into 7 and 8.
  int extra = std::max(0, measure.button_height + y - measure.container_height);
  placement.margin_top = extra / 2;
  placement.margin_bottom = extra - extra / 2;
  return placement;
}

}  // namespace ferrowin
