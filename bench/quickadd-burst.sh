#!/usr/bin/env bash
# One user keeps sixteen screenshot quick adds in flight while a second user
# reads /api/me and week listings no one asked for before: the bystander's
# latency (median, p99) under that load, against a real ferrowin-cloud.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FERROWIN_BUILD_DIR:-$root/build}"
export FERROWIN_CLOUD_BIN="${FERROWIN_CLOUD_BIN:-$build/apps/cloud/ferrowin-cloud}"
[[ -x "$FERROWIN_CLOUD_BIN" ]] || { echo "$FERROWIN_CLOUD_BIN is missing: build first" >&2; exit 1; }
node "$root/bench/quickadd-burst.mjs"
# Other work on the machine inflates the wall-clock figures; the load says how much.
echo "quickadd_burst_load_average: $(cut -d' ' -f1 /proc/loadavg)"
