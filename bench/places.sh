#!/usr/bin/env bash
# Place search and travel planning against a real ferrowin-cloud: autocomplete
# latency over the whole gazetteer for 1,000 random 3–8 character prefixes of
# its names (p50, p99; budget p99 < 5 ms) and POST /api/travel latency (p50,
# p99; budget p99 < 20 ms), each request timed from the client over one
# keep-alive connection, and the share of a table of typed place names (typos,
# other languages and scripts) whose first suggestion is the place meant. Also
# the start-up (wall and CPU time to listening) and the first look-up after
# it, which builds the gazetteer's index.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FERROWIN_BUILD_DIR:-$root/build}"
export FERROWIN_CLOUD_BIN="${FERROWIN_CLOUD_BIN:-$build/apps/cloud/ferrowin-cloud}"
if [[ ! -x "$FERROWIN_CLOUD_BIN" ]]; then
  echo "$FERROWIN_CLOUD_BIN is missing: build first" >&2
  exit 1
fi
node "$root/bench/places-run.mjs"
echo "places_bench_load_average: $(cut -d' ' -f1 /proc/loadavg)"
