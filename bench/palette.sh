#!/usr/bin/env bash
# The command palette in Chromium: the real palette mounted alone on the bench
# page of the web build (web/bench/palette), timed per keystroke while typing.
set -euo pipefail
# shellcheck source=bench/need.sh
source "$(dirname "$0")/need.sh"
need "${FERROWIN_CHROMIUM:-/usr/bin/chromium}" chromium
web="$(cd "$(dirname "$0")/../web" && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
(cd "$web/bench/palette" && "$web/node_modules/.bin/vite" build --logLevel error --outDir "$out" --emptyOutDir)
cd "$web" && node bench/palette-run.mjs "$out"
# Other work on the machine inflates every figure above; the load says how much.
echo "palette_bench_load_average: $(cut -d' ' -f1 /proc/loadavg)"
