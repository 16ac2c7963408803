#!/usr/bin/env bash
# GET /api/tasks against a real ferrowin-cloud whose demo user has 5,000 tasks
# and 50 habits: median and p99 latency over one connection, 300 requests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FERROWIN_BUILD_DIR:-$root/build}"
cloud="${FERROWIN_CLOUD_BIN:-$build/apps/cloud/ferrowin-cloud}"
[[ -x "$cloud" ]] || { echo "$cloud is missing: build first" >&2; exit 1; }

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
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')"
url="http://127.0.0.1:$port"
start_cloud() {
  "$cloud" --listen "127.0.0.1:$port" --db "$work/cloud.sqlite" --demo --test-hooks 2>>"$work/cloud.log" &
  cloud_pid=$!
  for _ in $(seq 1 100); do
    if curl -s -o /dev/null "$url/api/me"; then return 0; fi
    sleep 0.1
  done
  echo "ferrowin-cloud did not start" >&2
  exit 1
}

start_cloud
token="$(curl -sf -X POST -H 'content-type: application/json' -d '{"email":"alex.morgan@example.com"}' \
  "$url/_local/session" | python3 -c 'import json,sys; print(json.load(sys.stdin)["token"])')"
stop_cloud
python3 - "$work/cloud.sqlite" <<'PY'
import sqlite3, sys, datetime
db = sqlite3.connect(sys.argv[1])
lists = [r[0] for r in db.execute("SELECT id FROM task_lists")]
conn = db.execute("SELECT id FROM task_connections WHERE provider = 'ticktick'").fetchone()[0]
today = datetime.date.today()
rows = []
for i in range(5000 - db.execute("SELECT COUNT(*) FROM tasks").fetchone()[0]):
    due = (today + datetime.timedelta(days=(i % 60) - 20)).isoformat() if i % 4 else None
    rows.append((f"tk_bench{i}", lists[i % len(lists)], f"pb{i}", f"Task {i}", due, str(i % 97), i))
db.executemany("INSERT INTO tasks (id, list_id, provider_task_id, title, due, sort_order, created_at) VALUES (?,?,?,?,?,?,?)", rows)
have = db.execute("SELECT COUNT(*) FROM habits").fetchone()[0]
db.executemany("INSERT INTO habits (id, connection_id, provider_habit_id, name, repeat_rule, position) VALUES (?,?,?,?,?,?)",
               [(f"hb_bench{i}", conn, f"hbp{i}", f"Habit {i}", "FREQ=DAILY", 100 + i) for i in range(50 - have)])
db.commit()
PY
start_cloud
python3 - "$url" "$token" <<'PY'
import http.client, sys, time, urllib.parse
u = urllib.parse.urlparse(sys.argv[1])
c = http.client.HTTPConnection(u.hostname, u.port)
h = {"authorization": "Bearer " + sys.argv[2]}
times = []
for i in range(330):
    t = time.perf_counter()
    c.request("GET", "/api/tasks", headers=h)
    r = c.getresponse()
    body = r.read()
    if r.status != 200:
        raise SystemExit(f"GET /api/tasks answered {r.status}")
    if i >= 30:
        times.append((time.perf_counter() - t) * 1000)
times.sort()
p50 = times[len(times) // 2]
p99 = times[int(len(times) * 0.99) - 1]
print(f"tasks_get_5000_p50_ms: {p50:.2f}")
print(f"tasks_get_5000_p99_ms: {p99:.2f}")
print(f"tasks_get_5000_p99_vs_20ms_budget: {p99 / 20:.2f}")
print(f"tasks_get_5000_reply_bytes: {len(body)}")
PY
