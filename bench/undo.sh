#!/usr/bin/env bash
# Undo on a real ferrowin-cloud: taking back an import of 1,000 events (the
# request that removes the whole import, as the client's Undo sends it).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export FERROWIN_CLOUD_BIN="${FERROWIN_CLOUD_BIN:-${FERROWIN_BUILD_DIR:-$root/build}/apps/cloud/ferrowin-cloud}"
[[ -x "$FERROWIN_CLOUD_BIN" ]] || { echo "$FERROWIN_CLOUD_BIN is missing: build first" >&2; exit 1; }
node "$root/bench/undo-run.mjs"
echo "undo_bench_load_average: $(cut -d' ' -f1 /proc/loadavg)"
