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
