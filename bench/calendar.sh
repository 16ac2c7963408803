#!/usr/bin/env bash
# Calendar views in Chromium: the real time grid and month view mounted alone on
# the bench page of the web build (web/bench/calendar), timed from mount to the
# first painted frame, their heap after mount and the drag frame time.
set -euo pipefail
# shellcheck source=bench/need.sh
source "$(dirname "$0")/need.sh"
need "${FERROWIN_CHROMIUM:-/usr/bin/chromium}" chromium
web="$(cd "$(dirname "$0")/../web" && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
(cd "$web/bench/calendar" && "$web/node_modules/.bin/vite" build --logLevel error --outDir "$out" --emptyOutDir)
cd "$web" && node bench/calendar-run.mjs "$out"
# Other work on the machine inflates every figure above; the load says how much.
echo "calendar_bench_load_average: $(cut -d' ' -f1 /proc/loadavg)"
