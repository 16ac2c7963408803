#!/usr/bin/env bash
# GET /api/events for one week against a real ferrowin-cloud with 100,000 events
# in its database: median and p99 latency over one connection, and requests per
# second over 8 connections (wrk), all for the same week as a client reloading
# its view asks; then latency with a different week on every request. The bench
# account sees about thirty events a week, as a busy calendar does; the rest of
# the events belong to other accounts.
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

work="$(mktemp -d)"
cloud_pid=""
stop_cloud() {
  if [[ -n "$cloud_pid" ]]; then
    kill "$cloud_pid" 2>/dev/null || true
    wait "$cloud_pid" 2>/dev/null || true
    cloud_pid=""
  fi
}
trap 'stop_cloud; rm -rf "$work"' EXIT

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}
start_cloud() {
  port="$(free_port)"
  url="http://127.0.0.1:$port"
  "$cloud" --listen "127.0.0.1:$port" --db "$work/cloud.sqlite" "$@" 2>>"$work/cloud.log" &
  cloud_pid=$!
  for _ in $(seq 1 100); do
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

# Accounts (and their primary calendars) come from the service itself.
start_cloud --test-hooks
token="$(mint bench@example.com)"
for i in $(seq 1 19); do mint "other$i@example.com" >/dev/null; done
stop_cloud
"$seed" --db "$work/cloud.sqlite" --email bench@example.com --total 100000 --week 2026-03-02 >/dev/null

start_cloud
path="/api/events?start=2026-03-02&days=7&tz=Europe%2FLondon"
week_events="$(curl -sf -H "Authorization: Bearer $token" "$url$path" |
  python3 -c 'import json,sys; print(len(json.load(sys.stdin)["events"]))')"
# Warm up, then measure.
wrk -t1 -c1 -d2s -H "Authorization: Bearer $token" "$url$path" >/dev/null
latency="$(wrk -t1 -c1 -d10s --latency -H "Authorization: Bearer $token" "$url$path")"
rate="$(wrk -t2 -c8 -d10s -H "Authorization: Bearer $token" "$url$path")"
# Every request a different week, with no answers kept (400 weeks would all fit
# the default budget), so each answer is computed afresh.
stop_cloud
start_cloud --reply-cache-mb 0
cat >"$work/weeks.lua" <<'LUA'
local n = 0
request = function()
  n = n + 1
  local start = os.date("!%Y-%m-%d", 1735689600 + (n % 400) * 86400)
  return wrk.format("GET", "/api/events?start=" .. start .. "&days=7&tz=Europe%2FLondon")
end
LUA
fresh="$(wrk -t1 -c1 -d10s --latency -s "$work/weeks.lua" -H "Authorization: Bearer $token" "$url")"

to_ms() {  # wrk prints 812.00us, 1.23ms or 1.05s
  python3 -c '
import re, sys
v = sys.argv[1]
m = re.match(r"([0-9.]+)(us|ms|s)$", v)
n, unit = float(m.group(1)), m.group(2)
print(round(n / 1000 if unit == "us" else n * 1000 if unit == "s" else n, 3))' "$1"
}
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
