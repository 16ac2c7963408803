#!/usr/bin/env bash
# Quick-add parsing latency and screenshot OCR time against a real ferrowin-cloud.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export FERROWIN_CLOUD_BIN="${FERROWIN_CLOUD_BIN:-${FERROWIN_BUILD_DIR:-$root/build}/apps/cloud/ferrowin-cloud}"
[[ -x "$FERROWIN_CLOUD_BIN" ]] || { echo "$FERROWIN_CLOUD_BIN is missing: build first" >&2; exit 1; }
exec node "$root/bench/quickadd.mjs"
