#!/usr/bin/env bash
# Time toolkit in Chromium: zone search latency over the whole city table
# (first query including loading and expanding the table, then the median of
# later queries) and splitAcrossDays + zonedFromInstant operations per second.
set -euo pipefail
# shellcheck source=bench/need.sh
source "$(dirname "$0")/need.sh"
need "${FERROWIN_CHROMIUM:-/usr/bin/chromium}" chromium
web="$(cd "$(dirname "$0")/../web" && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
(cd "$web/bench/time" && "$web/node_modules/.bin/vite" build --logLevel error --outDir "$out" --emptyOutDir)
cd "$web" && node bench/time-run.mjs "$out"
# Other work on the machine inflates every figure above; the load says how much.
echo "time_bench_load_average: $(cut -d' ' -f1 /proc/loadavg)"
