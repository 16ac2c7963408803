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
