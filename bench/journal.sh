#!/usr/bin/env bash
# The journal on a real ferrowin-cloud: writing the weekly narrative over a week
# with 500 events (POST /api/review), and reading 42 days of annotations (the
# month grid's range). Prints p50 and p99 of each in milliseconds.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export FERROWIN_CLOUD_BIN="${FERROWIN_CLOUD_BIN:-${FERROWIN_BUILD_DIR:-$root/build}/apps/cloud/ferrowin-cloud}"
[[ -x "$FERROWIN_CLOUD_BIN" ]] || { echo "$FERROWIN_CLOUD_BIN is missing: build first" >&2; exit 1; }
node "$root/bench/journal-run.mjs"
echo "journal_bench_load_average: $(cut -d' ' -f1 /proc/loadavg)"
