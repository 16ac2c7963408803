#!/usr/bin/env bash
# The cloud service on PostgreSQL beside SQLite, in one run: GET /api/events for
# one week with 100,000 events in the database (median and p99 over one
# connection, requests per second over 8 connections), each store with its
# defaults (PostgreSQL keeps no listing cache; SQLite is also shown without
# one). Then two instances on one PostgreSQL database: how long a change made
# through A takes to reach a socket on B, over 1,000 changes, beside the same
# notice on A's own socket (both include the 250 ms coalescing window, so the
# relay's own cost is the difference).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FERROWIN_BUILD_DIR:-$root/build}"
cloud="${FERROWIN_CLOUD_BIN:-$build/apps/cloud/ferrowin-cloud}"
seed="$(dirname "$cloud")/src/events/ferrowin-cloud-bench-seed"
for tool in "$cloud" "$seed"; do
  if [[ ! -x "$tool" ]]; then
    echo "$tool is missing: build first" >&2
    exit 1
  fi
done
command -v wrk >/dev/null || { echo "wrk is missing (Debian package wrk)" >&2; exit 1; }
# shellcheck source=scripts/pg-cluster.sh
source "$root/scripts/pg-cluster.sh"

work="$(mktemp -d)"
pids=()
stop_clouds() {
  for p in "${pids[@]}"; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  pids=()
}
trap 'stop_clouds; pg_cluster_remove; rm -rf "$work"' EXIT

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}
# start_cloud DB [ARGS...]: starts one more instance; its address is in $url.
start_cloud() {
  local db=$1
  shift
  local port
  port="$(free_port)"
  url="http://127.0.0.1:$port"
  "$cloud" --listen "127.0.0.1:$port" --db "$db" "$@" 2>>"$work/cloud.log" &
  pids+=($!)
  for _ in $(seq 1 150); do
    if curl -s -o /dev/null "$url/api/me"; then return 0; fi
    sleep 0.1
  done
  echo "ferrowin-cloud did not start; its log:" >&2
  cat "$work/cloud.log" >&2
  exit 1
}
mint() {
  curl -sf -X POST -H 'content-type: application/json' -d "{\"email\":\"$1\"}" \
    "$url/_local/session" | python3 -c 'import json,sys; print(json.load(sys.stdin)["token"])'
}
to_ms() {  # wrk prints 812.00us, 1.23ms or 1.05s
  python3 -c '
import re, sys
v = sys.argv[1]
m = re.match(r"([0-9.]+)(us|ms|s)$", v)
n, unit = float(m.group(1)), m.group(2)
print(round(n / 1000 if unit == "us" else n * 1000 if unit == "s" else n, 3))' "$1"
}

path="/api/events?start=2026-03-02&days=7&tz=Europe%2FLondon"
# week NAME DB [ARGS...]: seeds DB with 100,000 events and prints NAME's figures.
week() {
  local name=$1 db=$2
  shift 2
  start_cloud "$db" --test-hooks
  local token
  token="$(mint bench@example.com)"
  for i in $(seq 1 19); do mint "other$i@example.com" >/dev/null; done
  stop_clouds
  "$seed" --db "$db" --email bench@example.com --total 100000 --week 2026-03-02 >/dev/null
  start_cloud "$db" "$@"
  wrk -t1 -c1 -d2s -H "Authorization: Bearer $token" "$url$path" >/dev/null
  local latency rate
  latency="$(wrk -t1 -c1 -d10s --latency -H "Authorization: Bearer $token" "$url$path")"
  rate="$(wrk -t2 -c8 -d10s -H "Authorization: Bearer $token" "$url$path")"
  stop_clouds
  if grep -q Non-2xx <<<"$latency$rate"; then
    echo "GET /api/events answered non-2xx on $name" >&2
    exit 1
  fi
  local p99
  p99="$(to_ms "$(awk '$1 == "99%" {print $2}' <<<"$latency")")"
  echo "cloud_${name}_week_p50_ms: $(to_ms "$(awk '$1 == "50%" {print $2}' <<<"$latency")")"
  echo "cloud_${name}_week_p99_ms: $p99"
  echo "cloud_${name}_rps_8conn: $(awk '/^Requests\/sec:/ {print int($2)}' <<<"$rate")"
  if [[ $name == pg ]]; then
    echo "cloud_pg_week_p99_budget_ms: 15 (ratio $(python3 -c "print(round($p99 / 15, 2))"))"
  fi
}

pg_cluster_start
week sqlite "$work/cloud.sqlite"
week sqlite_uncached "$work/uncached.sqlite" --reply-cache-mb 0
week pg "$(pg_cluster_createdb week)"

# Notice latency across two instances on one database.
db="$(pg_cluster_createdb notices)"
start_cloud "$db" --test-hooks
a="$url"
start_cloud "$db" --test-hooks
b="$url"
node "$root/bench/cloud-pg-notice.mjs" "$a" "$b" 1000
stop_clouds
echo "cloud_pg_bench_load_average: $(cut -d' ' -f1 /proc/loadavg)"
