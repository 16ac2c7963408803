#!/usr/bin/env bash
# The tasks rail in Chromium: the real rail body mounted alone on the bench page
# of the web build (web/bench/tasks) with 1,000 open tasks, timed from mount to
# the first painted frame. Extra arguments go to the runner (--profile <file>).
set -euo pipefail
# shellcheck source=bench/need.sh
source "$(dirname "$0")/need.sh"
need "${FERROWIN_CHROMIUM:-/usr/bin/chromium}" chromium
web="$(cd "$(dirname "$0")/../web" && pwd)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
(cd "$web/bench/tasks" && "$web/node_modules/.bin/vite" build --logLevel error --outDir "$out" --emptyOutDir)
cd "$web" && node bench/tasks-run.mjs "$out" "$@"
# Other work on the machine inflates every figure above; the load says how much.
echo "tasks_rail_bench_load_average: $(cut -d' ' -f1 /proc/loadavg)"
