#!/usr/bin/env bash
# The desktop host's signed-in start against a local service (and GNOME
# Calendar's, when it is installed): see bench/signed-in-start.mjs. Without a
# display an Xvfb server is started for the run; without a session bus one is
# started too, as a desktop session has one.
set -euo pipefail
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
  log="$(mktemp)"
  status=0
  dbus-run-session -- "$0" "$@" 2>"$log" | { grep -v "^SpiRegistry daemon" || true; } || status=$?
  grep -v "^dbus-daemon" "$log" >&2 || true
  rm -f "$log"
  exit "$status"
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FERROWIN_BUILD_DIR:-$root/build}"
export FERROWIN_HOST_BIN="${FERROWIN_HOST_BIN:-$build/apps/desktop/ferrowin}"
export FERROWIN_CLOUD_BIN="${FERROWIN_CLOUD_BIN:-$build/apps/cloud/ferrowin-cloud}"
for bin in "$FERROWIN_HOST_BIN" "$FERROWIN_CLOUD_BIN"; do
  [ -x "$bin" ] || { echo "bench/signed-in-start.sh: $bin is missing; run make build" >&2; exit 1; }
done

# shellcheck source=bench/need.sh
source "$root/bench/need.sh"
# The peer measured side by side; without it only the host's figures are printed.
install_for_bench gnome-calendar gnome-calendar evolution-data-server || true

xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT
if [ -z "${DISPLAY:-}" ]; then
  need Xvfb xvfb
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    export DISPLAY=":$n"
    break
  done
  [ -n "${DISPLAY:-}" ] || { echo "bench/signed-in-start.sh: no free display for Xvfb" >&2; exit 1; }
fi
node "$root/bench/signed-in-start.mjs"
echo "host_signed_in_bench_load_average_1m: $(cut -d' ' -f1 /proc/loadavg)"
