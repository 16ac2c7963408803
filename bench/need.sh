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
# exports DISPLAY; xvfb_pid is its pid (empty when none was started), for the
# caller's exit trap to end it. Ends the bench with failure when no display is
# free.
own_display() {
  declare -g xvfb_pid=""
  [ -n "${DISPLAY:-}" ] && return 0
  need Xvfb xvfb
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    declare -g xvfb_pid=$!
    for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    export DISPLAY=":$n"
    break
  done
  [ -n "${DISPLAY:-}" ] || { echo "bench/$(basename "$0"): no free display for Xvfb" >&2; exit 1; }
}
