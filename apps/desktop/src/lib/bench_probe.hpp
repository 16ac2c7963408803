#pragma once

// What --bench-startup measures beyond the page load: when the window is first
// mapped and when the signed-in week is first painted with its events.

#include <string>
#include <string_view>

namespace ferrowin {

// The page reports to the host through this script message handler.
inline constexpr std::string_view kBenchHandler = "ferrowinBench";
// The message the probe sends once the week with events has been painted.
inline constexpr std::string_view kWeekPaintedMessage = "week-painted";

// Injected at document start in bench launches only. It watches the document
// for the first timed event of the week grid and reports on the second
// animation frame after it appeared: by then the frame holding it has been
// drawn.
std::string bench_probe_script();

// How long a bench launch stays after the page loaded, so the caller can
// sample the processes: FERROWIN_BENCH_STAY_MS when it holds a whole number of
// milliseconds from 0 to 600000, else 1500.
unsigned bench_stay_ms(const char* value);

}  // namespace ferrowin
