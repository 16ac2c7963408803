#!/usr/bin/env bash
# Mixed load on a real ferrowin-cloud with 100,000 events: 32 connections for
# CLOUD_MIXED_SECONDS (default 60) s, 80% week listings (a different week each
# time), 12% creates, 5% PATCH and 3% DELETE of events this run created, while a
# lone reader lists one week every 100 ms on its own connection. Prints requests
# per second, p50 and p99 of the load, the lone reader's p99, and then checks the
# database: every acknowledged create not targeted by a DELETE must be there.
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
need wrk wrk
seconds="${CLOUD_MIXED_SECONDS:-60}"

start_cloud "$work/cloud.sqlite" --test-hooks
token="$(mint bench@example.com)"
reader_token="$(mint reader@example.com)"
for i in $(seq 1 19); do mint "other$i@example.com" >/dev/null; done
stop_clouds
"$seed" --db "$work/cloud.sqlite" --email bench@example.com --total 100000 --week 2026-03-02 >/dev/null
start_cloud "$work/cloud.sqlite"
calendar="$(curl -sf -H "Authorization: Bearer $token" "$url/api/me" | python3 -c '
import json, sys
cals = [c for a in json.load(sys.stdin)["accounts"] for c in a["calendars"]]
print(next(c["id"] for c in cals if c["accessRole"] in ("owner", "writer")))')"

cat >"$work/mixed.lua" <<LUA
local calendar = "$calendar"
local out = "$work/ids"
local threads = {}
function setup(thread)
  table.insert(threads, thread)
end
function init(args)
  -- Connections of one thread share this state; answers are matched by their
  -- body, not by order.
  created, targeted, ids, n = {}, {}, {}, 0
  math.randomseed(os.time() + math.floor(os.clock() * 1e6) + #threads)
end
-- A headers table replaces wrk's own (with -H Authorization), so it is merged.
local function json_headers()
  local h = {}
  for k, v in pairs(wrk.headers) do h[k] = v end
  h["content-type"] = "application/json"
  return h
end
function request()
  n = n + 1
  local r = math.random(100)
  if r > 80 and r <= 92 or (r > 92 and #ids == 0) then
    local day = os.date("!%Y-%m-%d", 1767225600 + math.random(0, 364) * 86400)
    local body = '{"calendarId":"' .. calendar .. '","title":"load ' .. n .. '","allDay":false,' ..
      '"busy":true,"start":"' .. day .. 'T10:00","end":"' .. day .. 'T11:00","tz":"Europe/London"}'
    return wrk.format("POST", "/api/events", json_headers(), body)
  elseif r > 92 and r <= 97 then
    return wrk.format("PATCH", "/api/events/" .. ids[math.random(#ids)], json_headers(),
      '{"title":"load patched"}')
  elseif r > 97 then
    local i = math.random(#ids)
    local id = ids[i]
    ids[i] = ids[#ids]
    ids[#ids] = nil
    table.insert(targeted, id)
    return wrk.format("DELETE", "/api/events/" .. id)
  end
  local start = os.date("!%Y-%m-%d", 1767225600 + math.random(0, 364) * 86400)
  return wrk.format("GET", "/api/events?start=" .. start .. "&days=7&tz=Europe%2FLondon")
end
function response(status, headers, body)
  if status == 201 then
    local id = body:match('"id":"([^"]+)"')
    if id then
      table.insert(ids, id)
      table.insert(created, id)
    end
  end
end
function done(summary, latency, requests)
  local f = io.open(out, "w")
  for _, t in ipairs(threads) do
    f:write("created " .. table.concat(t:get("created"), " ") .. "\n")
    f:write("targeted " .. table.concat(t:get("targeted"), " ") .. "\n")
  end
  f:close()
  io.write(string.format("p50_us %d\np99_us %d\n", latency:percentile(50), latency:percentile(99)))
  io.write(string.format("errors %d\nnon2xx %d\n",
    summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout,
    summary.errors.status))
end
LUA

# The lone reader: one connection, one listing every 100 ms, its own latencies.
python3 - "$port" "$reader_token" "$seconds" >"$work/reader.txt" <<'PY' &
import http.client, sys, time
port, token, seconds = int(sys.argv[1]), sys.argv[2], float(sys.argv[3])
conn = http.client.HTTPConnection("127.0.0.1", port)
samples = []
end = time.monotonic() + seconds
while time.monotonic() < end:
    t0 = time.monotonic()
    conn.request("GET", "/api/events?start=2026-03-02&days=7&tz=Europe%2FLondon",
                 headers={"Authorization": "Bearer " + token})
    conn.getresponse().read()
    samples.append((time.monotonic() - t0) * 1000)
    time.sleep(max(0, 0.1 - (time.monotonic() - t0)))
samples.sort()
print(round(samples[int(len(samples) * 0.99) - 1], 2) if samples else "nan")
PY
reader_pid=$!
out="$(wrk -t4 -c32 -d"${seconds}s" -s "$work/mixed.lua" -H "Authorization: Bearer $token" "$url")"
wait "$reader_pid"
stop_clouds

val() { awk -v k="$1" '$1 == k {print $2}' <<<"$out"; }
rps="$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")"
# Every acknowledged create whose event was never the target of a DELETE must be
# stored; the ids come from the 201 answers.
check="$(python3 - "$work/ids" "$work/cloud.sqlite" <<'PY'
import sqlite3, sys
created, targeted = set(), set()
for line in open(sys.argv[1]):
    kind, *ids = line.split()
    (created if kind == "created" else targeted).update(ids)
db = sqlite3.connect(sys.argv[2])
stored = {r[0] for r in db.execute("SELECT id FROM events WHERE title LIKE 'load %'")}
kept = created - targeted
print(len(created), len(targeted), len(kept), len(kept - stored))
PY
)"
read -r creates deletes kept lost <<<"$check"
echo "cloud_mixed_rps_32conn: ${rps%.*}"
echo "cloud_mixed_p50_ms: $(awk -v v="$(val p50_us)" 'BEGIN {printf "%.2f", v / 1000}')"
echo "cloud_mixed_p99_ms: $(awk -v v="$(val p99_us)" 'BEGIN {printf "%.2f", v / 1000}')"
echo "cloud_mixed_lone_reader_p99_ms: $(cat "$work/reader.txt")"
echo "cloud_mixed_socket_errors: $(val errors)"
echo "cloud_mixed_non2xx: $(val non2xx)"
echo "cloud_mixed_acknowledged_creates: $creates"
echo "cloud_mixed_deletes_sent: $deletes"
echo "cloud_mixed_acknowledged_writes_lost: $lost"
echo "cloud_mixed_load_average: $(cut -d' ' -f1 /proc/loadavg)"
if [[ "$lost" != "0" ]]; then
  echo "$lost acknowledged creates are missing from the database" >&2
  exit 1
fi
