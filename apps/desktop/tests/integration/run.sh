#!/usr/bin/env bash
# Runs the host's integration tests against a built executable, all of them or
# the files named after it. Needs a display (run it under xvfb-run, or under
# under_weston.sh for Wayland) and a session bus (dbus-run-session).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ $# -lt 1 ]; then
  echo "usage: $0 <path-to-ferrowin> [test-file...]" >&2
  exit 2
fi
bin="$(realpath "$1")"
shift
if [ ! -x "$bin" ]; then
  echo "$0: $bin is not an executable; build the host first" >&2
  exit 2
fi
export FERROWIN_HOST_BIN="$bin"
shopt -s nullglob
if (($# > 0)); then
  tests=()
  for name in "$@"; do tests+=("$here/$name"); done
else
  tests=("$here"/*.test.mjs)
fi
if ((${#tests[@]} == 0)); then
  echo "$0: no tests found" >&2
  exit 1
fi
exec node --test --test-concurrency=1 "${tests[@]}"
