#!/usr/bin/env bash
# The desktop host's signed-in start against a local service (and GNOME
# Calendar's, when it is installed): see bench/signed-in-start.mjs. Without a
# display an Xvfb server is started for the run; without a session bus one is
# started too, as a desktop session has one.
set -euo pipefail
# shellcheck source=bench/need.sh
source "$(dirname "$0")/need.sh"
with_session_bus "$@"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FERROWIN_BUILD_DIR:-$root/build}"
export FERROWIN_HOST_BIN="${FERROWIN_HOST_BIN:-$build/apps/desktop/ferrowin}"
export FERROWIN_CLOUD_BIN="${FERROWIN_CLOUD_BIN:-$build/apps/cloud/ferrowin-cloud}"
for bin in "$FERROWIN_HOST_BIN" "$FERROWIN_CLOUD_BIN"; do
  [ -x "$bin" ] || { echo "bench/signed-in-start.sh: $bin is missing; run make build" >&2; exit 1; }
done

# The peer measured side by side; without it only the host's figures are printed.
install_for_bench gnome-calendar gnome-calendar evolution-data-server || true

trap stop_own_display EXIT
own_display
node "$root/bench/signed-in-start.mjs"
echo "host_signed_in_bench_load_average_1m: $(cut -d' ' -f1 /proc/loadavg)"
