#!/usr/bin/env bash
# Desktop host figures, as `name: value` lines:
#   cold start to the page's load-finished over 5 launches (min/median/max),
#   peak resident memory of the UI, web and network processes,
#   decompression throughput of the embedded asset table.
# Each launch gets fresh HOME/XDG folders; hardware acceleration is "never".
# Without a display an Xvfb server is started for the run; without a session
# bus one is started too, as a desktop session has one (otherwise every WebKit
# process autolaunches its own bus, which adds hundreds of milliseconds).
set -euo pipefail
# shellcheck source=bench/need.sh
source "$(dirname "$0")/need.sh"
with_session_bus "$@"
cd "$(dirname "$0")/.."
build="${FERROWIN_BUILD_DIR:-$PWD/build}"
host="${FERROWIN_HOST_BIN:-$build/apps/desktop/ferrowin}"
asset_bench="$(dirname "$host")/ferrowin_asset_bench"
runs=5

for bin in "$host" "$asset_bench"; do
  [ -x "$bin" ] || { echo "bench/host.sh: $bin is missing; run make build" >&2; exit 1; }
done

work="$(mktemp -d)"
cleanup() {
  stop_own_display
  rm -rf "$work"
}
trap cleanup EXIT

own_display

# Peak resident set (VmHWM, KiB) of one process; 0 once it is gone.
hwm() { awk '/^VmHWM:/ {print $2; f=1} END {if (!f) print 0}' "/proc/$1/status" 2>/dev/null || echo 0; }
# CPU time (user + system, ms) a process has used so far.
cpu_ms() {
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/.*\) /, ""); print int(($12 + $13) * 1000 / hz) }' \
    "/proc/$1/stat" 2>/dev/null || echo 0
}
# Child pids of a process whose command matches a pattern.
child_matching() {
  for p in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    ps -o args= -p "$p" 2>/dev/null | grep -q "$2" && echo "$p"
  done
}

starts=()
readies=()
cpus=()
ui_peak=0 web_peak=0 net_peak=0 sum_peak=0
for i in $(seq 1 "$runs"); do
  home="$work/run$i"
  mkdir -p "$home"
  out="$home/out"
  # Made here, not by the launch's redirection: that happens in the background
  # child, which on a busy machine may not have run when the loop first reads it.
  : >"$out"
  begin=$(date +%s%N)
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home" \
    FERROWIN_HARDWARE_ACCELERATION=never \
    "$host" --bench-startup >"$out" 2>"$home/err" &
  pid=$!
  loaded=""
  ui=0 web=0 net=0
  cpu=""
  # Sample memory until the host exits (it stays 1.5 s after load-finished).
  while kill -0 "$pid" 2>/dev/null; do
    if [ -z "$loaded" ]; then
      loaded=$(awk -F': ' '/^load_finished_epoch_ns:/ {print $2}' "$out")
      [ -n "$loaded" ] && cpu=$(cpu_ms "$pid")
    fi
    u=$(hwm "$pid")
    ((u > ui)) && ui=$u
    for w in $(child_matching "$pid" WebKitWebProcess); do
      v=$(hwm "$w"); ((v > web)) && web=$v
    done
    for w in $(child_matching "$pid" WebKitNetworkProcess); do
      v=$(hwm "$w"); ((v > net)) && net=$v
    done
    sleep 0.05
  done
  status=0
  wait "$pid" || status=$?
  [ -z "$loaded" ] && loaded=$(awk -F': ' '/^load_finished_epoch_ns:/ {print $2}' "$out")
  if [ -z "$loaded" ] || [ "$status" -ne 0 ]; then
    echo "bench/host.sh: launch $i did not reach load-finished (status $status)" >&2
    cat "$out" "$home/err" >&2
    exit 1
  fi
  starts+=($(((loaded - begin) / 1000000)))
  [ -n "$cpu" ] && cpus+=("$cpu")
  ready=$(awk -F': ' '/^shell_ready_epoch_ns:/ {print $2}' "$out")
  [ -n "$ready" ] && readies+=($(((ready - begin) / 1000000)))
  ((ui > ui_peak)) && ui_peak=$ui
  ((web > web_peak)) && web_peak=$web
  ((net > net_peak)) && net_peak=$net
  ((ui + web > sum_peak)) && sum_peak=$((ui + web))
done

mapfile -t sorted < <(printf '%s\n' "${starts[@]}" | sort -n)
echo "host_start_to_load_finished_ms_min: ${sorted[0]}"
echo "host_start_to_load_finished_ms_median: ${sorted[$((runs / 2))]}"
echo "host_start_to_load_finished_ms_max: ${sorted[$((runs - 1))]}"
echo "host_start_target_median_ms: 1500"
if ((${#readies[@]})); then
  mapfile -t ready_sorted < <(printf '%s\n' "${readies[@]}" | sort -n)
  echo "host_start_to_window_ready_ms_median: ${ready_sorted[$((${#readies[@]} / 2))]}"
fi
if ((${#cpus[@]})); then
  mapfile -t cpu_sorted < <(printf '%s\n' "${cpus[@]}" | sort -n)
  echo "host_ui_cpu_ms_to_load_finished_median: ${cpu_sorted[$((${#cpus[@]} / 2))]}"
fi
awk -v k="$ui_peak" 'BEGIN {printf "host_ui_process_peak_rss_mib: %.1f\n", k / 1024}'
awk -v k="$web_peak" 'BEGIN {printf "host_web_process_peak_rss_mib: %.1f\n", k / 1024}'
awk -v k="$net_peak" 'BEGIN {printf "host_network_process_peak_rss_mib: %.1f\n", k / 1024}'
awk -v k="$sum_peak" 'BEGIN {printf "host_ui_plus_web_peak_rss_mib: %.1f\n", k / 1024}'
echo "host_ui_plus_web_target_mib: 350"
"$asset_bench"
# The machine is shared; the load puts the timings above in context.
echo "host_bench_load_average_1m: $(cut -d' ' -f1 /proc/loadavg)"
