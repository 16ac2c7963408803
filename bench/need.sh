# shellcheck shell=bash
# Sourced by a bench that uses a program the build itself does without (a
# browser, a load generator, a database server, a display).
# need PROGRAM PACKAGE: when PROGRAM (a name on PATH or a path) is not there, the
# bench says it is skipped and ends with success, so `make bench` goes on with
# the others and still tells what it could not measure.
need() {
  command -v "$1" >/dev/null 2>&1 && return 0
  echo "# $(basename "$0" .sh) skipped: $1 is not installed (Debian package $2)"
  exit 0
}
# install_for_bench PROGRAM PACKAGE...: a program only a bench compares with (a
# peer app), installed from Debian when it is missing and apt-get can run
# without asking (as root, or with sudo that needs no password). Returns
# failure, after saying so, when it stays missing; the bench then measures
# without it.
install_for_bench() {
  local program=$1
  shift
  command -v "$program" >/dev/null 2>&1 && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo -n true 2>/dev/null || {
      echo "# $(basename "$0" .sh): $program is not installed (Debian package $*) and apt-get would ask for a password"
      return 1
    }
    sudo="sudo -n"
  fi
  if command -v apt-get >/dev/null 2>&1; then
    echo "# $(basename "$0" .sh): installing $* for the comparison" >&2
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$@" \
      >/dev/null 2>&1 || true
  fi
  command -v "$program" >/dev/null 2>&1 && return 0
  echo "# $(basename "$0" .sh): $program could not be installed (Debian package $*)"
  return 1
}
# own_display: when no DISPLAY is set, starts an Xvfb on a free display and
# exports DISPLAY; stop_own_display (for the caller's exit trap) ends it again.
# Ends the bench with failure when no display is free.
own_display() {
  xvfb_pid=""
  [ -n "${DISPLAY:-}" ] && return 0
  need Xvfb xvfb
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    export DISPLAY=":$n"
    break
  done
  [ -n "${DISPLAY:-}" ] || { echo "bench/$(basename "$0"): no free display for Xvfb" >&2; exit 1; }
}
stop_own_display() {
  if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
# with_session_bus ARGS...: without a session bus, runs this script again
# under dbus-run-session with ARGS and ends with its status, as a desktop
# session has a bus (otherwise every WebKit process autolaunches its own). The
# bus daemons and the accessibility registry it starts talk on both streams;
# they are filtered in a pipe, not a process substitution, so the figures are
# all out when this script ends, before the next bench prints its heading.
with_session_bus() {
  [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || return 0
  command -v dbus-run-session >/dev/null || return 0
  local log status=0
  log="$(mktemp)"
  dbus-run-session -- "$0" "$@" 2>"$log" | { grep -v "^SpiRegistry daemon" || true; } || status=$?
  grep -v "^dbus-daemon" "$log" >&2 || true
  rm -f "$log"
  exit "$status"
}
