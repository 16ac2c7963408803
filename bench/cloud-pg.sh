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
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
need wrk wrk
[[ -n "${FERROWIN_PG_BIN:-}" ]] || need pg_config postgresql
# shellcheck source=scripts/pg-cluster.sh
source "$root/scripts/pg-cluster.sh"
need "$pg_bin/initdb" postgresql
bench_on_exit=pg_cluster_remove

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
