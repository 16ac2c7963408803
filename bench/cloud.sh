#!/usr/bin/env bash
# GET /api/events for one week against a real ferrowin-cloud with 100,000 events
# in its database: median and p99 latency over one connection, and requests per
# second over 8 connections (wrk), all for the same week as a client reloading
# its view asks; then latency with a different week on every request. The bench
# account sees about thirty events a week, as a busy calendar does; the rest of
# the events belong to other accounts.
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
need wrk wrk

# Accounts (and their primary calendars) come from the service itself.
start_cloud "$work/cloud.sqlite" --test-hooks
token="$(mint bench@example.com)"
for i in $(seq 1 19); do mint "other$i@example.com" >/dev/null; done
stop_clouds
"$seed" --db "$work/cloud.sqlite" --email bench@example.com --total 100000 --week 2026-03-02 >/dev/null

start_cloud "$work/cloud.sqlite"
path="/api/events?start=2026-03-02&days=7&tz=Europe%2FLondon"
week_events="$(curl -sf -H "Authorization: Bearer $token" "$url$path" |
  python3 -c 'import json,sys; print(len(json.load(sys.stdin)["events"]))')"
# Warm up, then measure.
wrk -t1 -c1 -d2s -H "Authorization: Bearer $token" "$url$path" >/dev/null
latency="$(wrk -t1 -c1 -d10s --latency -H "Authorization: Bearer $token" "$url$path")"
rate="$(wrk -t2 -c8 -d10s -H "Authorization: Bearer $token" "$url$path")"
# Every request a different week, with no answers kept (400 weeks would all fit
# the default budget), so each answer is computed afresh.
stop_clouds
start_cloud "$work/cloud.sqlite" --reply-cache-mb 0
cat >"$work/weeks.lua" <<'LUA'
local n = 0
request = function()
  n = n + 1
  local start = os.date("!%Y-%m-%d", 1735689600 + (n % 400) * 86400)
  return wrk.format("GET", "/api/events?start=" .. start .. "&days=7&tz=Europe%2FLondon")
end
LUA
fresh="$(wrk -t1 -c1 -d10s --latency -s "$work/weeks.lua" -H "Authorization: Bearer $token" "$url")"

p50="$(awk '$1 == "50%" {print $2}' <<<"$latency")"
p99="$(awk '$1 == "99%" {print $2}' <<<"$latency")"
rps="$(awk '/^Requests\/sec:/ {print $2}' <<<"$rate")"
fresh_p50="$(awk '$1 == "50%" {print $2}' <<<"$fresh")"
fresh_p99="$(awk '$1 == "99%" {print $2}' <<<"$fresh")"
non2xx="$(awk '/Non-2xx/ {print $NF}' <<<"$latency$rate$fresh")"
if [[ -n "$non2xx" ]]; then
  echo "GET /api/events answered non-2xx during the run" >&2
  exit 1
fi
echo "cloud_events_week_events: $week_events"
echo "cloud_events_week_p50_ms: $(to_ms "$p50")"
echo "cloud_events_week_p99_ms: $(to_ms "$p99")"
echo "cloud_events_rps_8conn: ${rps%.*}"
echo "cloud_events_week_uncached_p50_ms: $(to_ms "$fresh_p50")"
echo "cloud_events_week_uncached_p99_ms: $(to_ms "$fresh_p99")"
echo "cloud_events_bench_load_average: $(cut -d' ' -f1 /proc/loadavg)"
