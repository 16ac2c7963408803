#!/usr/bin/env bash
# GET /api/search against a real ferrowin-cloud with 100,000 events in its
# database (the bench account holds 10,000 of them, with guests on every fifth):
# median and p99 latency over one connection, the service held to 2 cores, for
# a mix of queries a user types: a rare title, a word of many titles, a guest's
# name, a location, a word of descriptions, a two-letter piece and a miss. On
# SQLite (budget: p99 within 20 ms), then on PostgreSQL when it is installed.
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
need wrk wrk
need taskset util-linux

# Two cores of those this process may use.
first="$(taskset -pc $$ | awk -F': ' '{print $2}' | tr ',' '\n' | head -1 | awk -F- '{print $1}')"
cores="$first,$((first + 1))"

cat >"$work/queries.lua" <<'LUA'
local queries = { "Meeting%204321", "meeting", "Kai%20Sato", "Room%2012", "agenda", "43",
                  "nothing%20like%20this" }
local n = 0
request = function()
  n = n + 1
  local q = queries[(n % #queries) + 1]
  return wrk.format("GET", "/api/search?q=" .. q .. "&tz=Europe%2FLondon")
end
LUA

# search NAME DB: seeds DB with 100,000 events and prints NAME's figures.
search() {
  local name=$1 db=$2
  start_cloud "$db" --test-hooks
  local token
  token="$(mint bench@example.com)"
  for i in $(seq 1 19); do mint "other$i@example.com" >/dev/null; done
  stop_clouds
  "$seed" --db "$db" --email bench@example.com --total 100000 --week 2026-03-02 >/dev/null
  port="$(free_port)"
  url="http://127.0.0.1:$port"
  taskset -c "$cores" "$cloud" --listen "127.0.0.1:$port" --db "$db" 2>>"$work/cloud.log" &
  cloud_pids+=($!)
  for _ in $(seq 1 150); do
    if curl -s -o /dev/null "$url/api/me"; then break; fi
    sleep 0.1
  done
  local found latency
  found="$(curl -sf -H "Authorization: Bearer $token" "$url/api/search?q=Kai%20Sato&tz=UTC" |
    python3 -c 'import json,sys; print(len(json.load(sys.stdin)["events"]))')"
  wrk -t1 -c1 -d2s -s "$work/queries.lua" -H "Authorization: Bearer $token" "$url" >/dev/null
  latency="$(wrk -t1 -c1 -d10s --latency -s "$work/queries.lua" \
    -H "Authorization: Bearer $token" "$url")"
  stop_clouds
  if grep -q 'Non-2xx' <<<"$latency"; then
    echo "GET /api/search answered non-2xx on $name" >&2
    exit 1
  fi
  echo "cloud_${name}_search_first_page_events: $found"
  echo "cloud_${name}_search_p50_ms: $(to_ms "$(awk '$1 == "50%" {print $2}' <<<"$latency")")"
  echo "cloud_${name}_search_p99_ms: $(to_ms "$(awk '$1 == "99%" {print $2}' <<<"$latency")")"
}

search sqlite "$work/cloud.sqlite"
if [[ -n "${FERROWIN_PG_BIN:-}" ]] || command -v pg_config >/dev/null 2>&1; then
  # shellcheck source=scripts/pg-cluster.sh
  source "$root/scripts/pg-cluster.sh"
  if [[ -x "$pg_bin/initdb" ]]; then
    bench_on_exit=pg_cluster_remove
    pg_cluster_start
    search pg "$(pg_cluster_createdb search)"
  fi
fi
echo "cloud_search_bench_load_average: $(cut -d' ' -f1 /proc/loadavg)"
