#!/usr/bin/env bash
# Round trip of a native command as the page sees it: the time from invoking
# "get_current_position" through the injected API object to receiving the answer,
# with the fixed test provider instead of GeoClue, so the figure is the command
# channel's own cost (page -> host -> worker -> blocking pool -> main thread -> page).
# Median and p90 over 50 invocations in one page.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FERROWIN_BUILD_DIR:-$root/build}"
host="${FERROWIN_HOST_BIN:-$build/apps/desktop/ferrowin}"
if [[ ! -x "$host" ]]; then
  echo "$host is missing: build first" >&2
  exit 1
fi
# shellcheck source=bench/need.sh
source "$root/bench/need.sh"
need WebKitWebDriver webkit2gtk-driver

measure() {
  FERROWIN_HOST_BIN="$host" node --input-type=module - <<'JS'
import { privateHome, startDriver } from "./apps/desktop/tests/integration/harness.mjs";
import { pageSession, inPage } from "./apps/desktop/tests/integration/services_support.mjs";

const home = privateHome();
const env = { ...home.env, FERROWIN_TEST_POSITION: "35.6812,139.7671" };
const wd = await startDriver(env);
try {
  const session = await pageSession(wd, process.env.FERROWIN_HOST_BIN);
  const result = await inPage(wd, session, `
    const invoke = window.__FERROWIN__.core.invoke;
    for (let i = 0; i < 5; i++) await invoke("get_current_position");
    const times = [];
    const first = performance.now();
    for (let i = 0; i < 50; i++) {
      const start = performance.now();
      const position = await invoke("get_current_position");
      times.push(performance.now() - start);
      if (typeof position.lat !== "number") throw "bad answer";
    }
    return { times, total: performance.now() - first };`);
  if (!result.ok) throw new Error(result.error);
  // The page's clock is coarse (about 1 ms), so the mean over the run is given too.
  const times = result.value.times.sort((a, b) => a - b);
  const median = (times[24] + times[25]) / 2;
  const p90 = times[Math.ceil(0.9 * times.length) - 1];
  console.log(`host_command_position_median_ms: ${median.toFixed(2)}`);
  console.log(`host_command_position_p90_ms: ${p90.toFixed(2)}`);
  console.log(`host_command_position_mean_ms: ${(result.value.total / 50).toFixed(3)}`);
  await wd.call("DELETE", `/session/${session}`);
} finally {
  await wd.stop();
  home.cleanup();
}
JS
}

# Without a display or a session bus, run again inside private ones; services the bus
# starts write to its output, so only the figures are passed on.
if [[ -z "${DISPLAY:-}" || -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
  need dbus-run-session dbus
  wrap=(dbus-run-session --)
  if [[ -z "${DISPLAY:-}" ]]; then
    need xvfb-run xvfb
    wrap=(xvfb-run -a dbus-run-session --)
  fi
  log="$(mktemp)"
  trap 'rm -f "$log"' EXIT
  status=0
  "${wrap[@]}" "$0" "$@" 2>"$log" | grep "^host_command_" || status=$?
  if ((status != 0)); then
    grep -v '^dbus-daemon' "$log" >&2 || true
  fi
  exit "$status"
fi
cd "$root"
measure | grep "^host_command_"
