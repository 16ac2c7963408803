/*
 * Builds the page script that tells the host when the week is painted, and reads how long a bench
 * launch lingers. The two functions share no state.
 */
#include "lib/bench_probe.hpp"

#include <charconv>
#include <cstring>

namespace ferrowin {

std::string bench_probe_script() {
  std::string script = R"JS((() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.HANDLER;
  if (!handler) return;
  const drawn = () => document.querySelector(".time-grid .timed-event") !== null;
  const report = () =>
    requestAnimationFrame(() => requestAnimationFrame(() => handler.postMessage("MESSAGE")));
  if (drawn()) return report();
  const observer = new MutationObserver(() => {
    if (!drawn()) return;
    observer.disconnect();
    report();
  });
  observer.observe(document, { childList: true, subtree: true });
})();)JS";
  // Swaps the first match only, and the search is case-sensitive, so the lowercase handler
  // variable is left alone. A placeholder missing from the script would make replace throw
  // std::out_of_range.
  auto put = [&script](std::string_view name, std::string_view value) {
    script.replace(script.find(name), name.size(), value);
  };
  put("HANDLER", kBenchHandler);
  put("MESSAGE", kWeekPaintedMessage);
  return script;
}

unsigned bench_stay_ms(const char* value) {
  constexpr unsigned kDefault = 1500;
  constexpr unsigned kMost = 600000;
  if (!value || !*value) return kDefault;
  unsigned ms = 0;
  const char* end = value + std::strlen(value);
  auto [rest, error] = std::from_chars(value, end, ms);
  // "1500ms" stops short of the end and "-5" does not parse, so both give 1500; "0" is kept.
  if (error != std::errc() || rest != end || ms > kMost) return kDefault;
  return ms;
}

}  // namespace ferrowin
