#!/usr/bin/env bash
# Runs the host's integration tests against a built executable. Needs a display
# (run it under xvfb-run) and a session bus (dbus-run-session).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ $# -ne 1 ]; then
  echo "usage: $0 <path-to-ferrowin>" >&2
  exit 2
fi
bin="$(realpath "$1")"
if [ ! -x "$bin" ]; then
  echo "$0: $bin is not an executable; build the host first" >&2
  exit 2
fi
export FERROWIN_HOST_BIN="$bin"
shopt -s nullglob
tests=("$here"/*.test.mjs)
if ((${#tests[@]} == 0)); then
  echo "$0: no tests found" >&2
  exit 1
fi
exec node --test --test-concurrency=1 "${tests[@]}"
