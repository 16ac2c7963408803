#!/usr/bin/env bash
# Runs a command inside a headless Weston compositor of its own: a private
# runtime folder, its own socket, GTK on Wayland and no X display. The
# socket is named by its full path, so the tests' private runtime folders
# still reach it.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 <command> [args...]" >&2
  exit 2
fi
runtime="$(mktemp -d "${TMPDIR:-/tmp}/ferrowin-weston-XXXXXX")"
chmod 700 "$runtime"
weston_pid=""
finish() {
  if [ -n "$weston_pid" ]; then
    kill "$weston_pid" 2>/dev/null || true
    wait "$weston_pid" 2>/dev/null || true
  fi
  rm -rf "$runtime"
}
trap finish EXIT

XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket=wayland-ferrowin \
  --width=1600 --height=1000 --idle-time=0 --log="$runtime/weston.log" &
weston_pid=$!
# Weston creates the socket's lock file last, once it accepts clients.
for _ in $(seq 1 600); do
  [ -e "$runtime/wayland-ferrowin.lock" ] && [ -S "$runtime/wayland-ferrowin" ] && break
  if ! kill -0 "$weston_pid" 2>/dev/null; then
    echo "$0: weston ended before it listened:" >&2
    cat "$runtime/weston.log" >&2 || true
    exit 1
  fi
  sleep 0.1
done
if [ ! -S "$runtime/wayland-ferrowin" ]; then
  echo "$0: weston did not listen within a minute" >&2
  exit 1
fi

set +e
env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$runtime/wayland-ferrowin" \
  GDK_BACKEND=wayland FERROWIN_TEST_DISPLAY=wayland "$@"
status=$?
set -e
exit "$status"
