#!/usr/bin/env bash
# GET /api/tasks against a real ferrowin-cloud whose demo user has 5,000 tasks
# and 50 habits: median and p99 latency over one connection, 300 requests.
set -euo pipefail
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"

start_cloud "$work/cloud.sqlite" --demo --test-hooks
token="$(mint alex.morgan@example.com)"
stop_clouds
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
start_cloud "$work/cloud.sqlite" --demo --test-hooks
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
