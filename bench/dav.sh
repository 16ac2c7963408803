#!/usr/bin/env bash
# CalDAV on a real ferrowin-cloud: a sync-collection that finds 1 change among
# 10,000 events, and a calendar-query for one month among 100,000 events (ETags
# only, and with the events' iCalendar text). Prints p50 and p99 in
# milliseconds; the service runs on two cores where taskset is installed.
# Budgets: sync ≤ 20 ms, month query ≤ 50 ms.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FERROWIN_BUILD_DIR:-$root/build}"
export FERROWIN_CLOUD_BIN="${FERROWIN_CLOUD_BIN:-$build/apps/cloud/ferrowin-cloud}"
export FERROWIN_BENCH_SEED="$(dirname "$FERROWIN_CLOUD_BIN")/src/events/ferrowin-cloud-bench-seed"
for tool in "$FERROWIN_CLOUD_BIN" "$FERROWIN_BENCH_SEED"; do
  [[ -x "$tool" ]] || { echo "$tool is missing: build first" >&2; exit 1; }
done
node "$root/bench/dav-run.mjs"
echo "dav_bench_load_average: $(cut -d' ' -f1 /proc/loadavg)"
