# shellcheck shell=bash
# Start-up shared by the cloud benches: where the build is, the service and seed
# binaries, a scratch folder removed on exit, instances started on free ports and
# stopped on exit, and session tokens minted through the test surface.
# Sourced; sets root, build, cloud, seed and work, and defines need (bench/need.sh). A bench that needs more done
# on exit sets bench_on_exit to a command before it starts anything.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/need.sh
source "$root/bench/need.sh"
build="${FERROWIN_BUILD_DIR:-$root/build}"
cloud="${FERROWIN_CLOUD_BIN:-$build/apps/cloud/ferrowin-cloud}"
seed="$(dirname "$cloud")/src/events/ferrowin-cloud-bench-seed"
for tool in "$cloud" "$seed"; do
  if [[ ! -x "$tool" ]]; then
    echo "$tool is missing: build first" >&2
    exit 1
  fi
done

work="$(mktemp -d)"
bench_on_exit=""
cloud_pids=()
stop_clouds() {
  local p
  for p in "${cloud_pids[@]}"; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  cloud_pids=()
}
trap 'stop_clouds; if [[ -n "$bench_on_exit" ]]; then eval "$bench_on_exit"; fi; rm -rf "$work"' EXIT

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}
# start_cloud DB [ARGS...]: starts one more instance on a free port; sets port and url.
start_cloud() {
  local db=$1
  shift
  port="$(free_port)"
  url="http://127.0.0.1:$port"
  "$cloud" --listen "127.0.0.1:$port" --db "$db" "$@" 2>>"$work/cloud.log" &
  cloud_pids+=($!)
  for _ in $(seq 1 150); do
    if curl -s -o /dev/null "$url/api/me"; then return 0; fi
    sleep 0.1
  done
  echo "ferrowin-cloud did not start; its log:" >&2
  cat "$work/cloud.log" >&2
  exit 1
}
# mint EMAIL: a session token for EMAIL from the instance at $url (with --test-hooks).
mint() {
  curl -sf -X POST -H 'content-type: application/json' -d "{\"email\":\"$1\"}" \
    "$url/_local/session" | python3 -c 'import json,sys; print(json.load(sys.stdin)["token"])'
}
# to_ms VALUE: wrk's 812.00us, 1.23ms or 1.05s in milliseconds.
to_ms() {
  python3 -c '
import re, sys
v = sys.argv[1]
m = re.match(r"([0-9.]+)(us|ms|s)$", v)
n, unit = float(m.group(1)), m.group(2)
print(round(n / 1000 if unit == "us" else n * 1000 if unit == "s" else n, 3))' "$1"
}
