#!/usr/bin/env bash
# Calendar files on a real ferrowin-cloud: importing 10,000 and 100,000 events
# (the time of the request and the service's peak memory, each on a fresh
# service), and exporting a calendar of 10,000 events.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export FERROWIN_CLOUD_BIN="${FERROWIN_CLOUD_BIN:-${FERROWIN_BUILD_DIR:-$root/build}/apps/cloud/ferrowin-cloud}"
[[ -x "$FERROWIN_CLOUD_BIN" ]] || { echo "$FERROWIN_CLOUD_BIN is missing: build first" >&2; exit 1; }
node "$root/bench/ics-run.mjs"
echo "ics_bench_load_average: $(cut -d' ' -f1 /proc/loadavg)"
