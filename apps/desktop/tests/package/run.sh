#!/usr/bin/env bash
# The Debian package as a user gets it: built by `make package` from the existing
# build, inspected with dpkg-deb and lintian, its desktop files validated, its
# service started the way systemd's socket starts it, and the installed app's
# self-test and first run with its service not running (firstrun.test.mjs) from
# the unpacked tree under Xvfb.
set -uo pipefail
cd "$(dirname "$0")/../../../.."
build="${FERROWIN_BUILD_DIR:-build}"

failures=0
ok() { echo "ok: $*"; }
bad() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
check() {
  local what=$1
  shift
  if "$@"; then ok "$what"; else bad "$what"; fi
}

work=$(mktemp -d "${TMPDIR:-/tmp}/ferrowin-package-XXXXXX")
service_pid=
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# --- Build --------------------------------------------------------------------
deb=$(BUILD="$build" scripts/package | tail -n 1) || {
  echo "FAIL: make package"
  exit 1
}
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
check "the package is named ferrowin_${version}_${arch}.deb" \
  test "$(basename "$deb")" = "ferrowin_${version}_${arch}.deb"

# --- Control fields -------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
check "Package, Version and Architecture" \
  test "$(field Package) $(field Version) $(field Architecture)" = "ferrowin $version $arch"
depends=$(field Depends)
echo "Depends: $depends"
# Computed from the linked libraries: the app's web view and the service's
# database both show up only when both executables were scanned.
for library in libwebkit2gtk-4.1-0 libgtk-3-0 libsqlite3-0 libpq5 libsodium23 libc6; do
  check "Depends names $library" grep -q "\b$library\b" <<<"$depends"
done
check "the changelog's version is the package's" \
  test "$(sed -n '1s/^ferrowin (\([^)]*\)).*/\1/p' apps/desktop/data/changelog)" = "$version"

# --- Contents ---------------------------------------------------------------------
dpkg-deb --contents "$deb" | awk '{print $6 ($7 == "->" ? " -> " $8 : "")}' | sed 's|^\./|/|' \
  >"$work/contents"
expected=(
  /usr/bin/ferrowin
  /usr/bin/ferrowin-cloud
  /usr/share/applications/me.sorrelquint.ferrowin.desktop
  /usr/share/metainfo/me.sorrelquint.ferrowin.metainfo.xml
  /usr/share/icons/hicolor/scalable/apps/me.sorrelquint.ferrowin.svg
  /usr/share/man/man1/ferrowin.1.gz
  /usr/share/man/man1/ferrowin-cloud.1.gz
  /usr/lib/systemd/user/ferrowin-cloud.service
  /usr/lib/systemd/user/ferrowin-cloud.socket
  "/usr/lib/systemd/user/sockets.target.wants/ferrowin-cloud.socket -> ../ferrowin-cloud.socket"
  /usr/share/doc/ferrowin/copyright
  /usr/share/doc/ferrowin/changelog.gz
)
for size in 16 22 24 32 48 64 128 256 512; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/me.sorrelquint.ferrowin.png")
done
for path in "${expected[@]}"; do
  check "ships $path" grep -qxF "$path" "$work/contents"
done
check "ships nothing outside /usr" bash -c "! grep -v '^/usr' '$work/contents' | grep -q ."
check "ships no test or build tool" \
  bash -c "! grep -E 'tests|pack_assets|asset_bench|sign-release|\\.a\$' '$work/contents'"

# --- lintian ----------------------------------------------------------------------------
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1
status=$?
sed 's/^/lintian: /' "$work/lintian"
check "lintian reports no error" test "$status" -eq 0

# Every computed dependency resolves on this system (apt's simulation installs nothing).
check "apt can install it with its dependencies" bash -c \
  "apt-get install -s -q '$(realpath "$deb")' >'$work/apt' 2>&1 || { cat '$work/apt'; false; }"

# --- Unpacked tree -------------------------------------------------------------------
root="$work/root"
dpkg-deb -x "$deb" "$root"
desktop="$root/usr/share/applications/me.sorrelquint.ferrowin.desktop"
check "desktop-file-validate is clean" bash -c "desktop-file-validate '$desktop' >'$work/dfv' 2>&1 \
  && ! grep -q . '$work/dfv' || { cat '$work/dfv'; false; }"
check "the desktop entry starts the installed app with the link" \
  grep -qx 'Exec=/usr/bin/ferrowin %u' "$desktop"
check "the desktop entry handles ferrowin:// links and calendar files" \
  grep -qx 'MimeType=x-scheme-handler/ferrowin;text/calendar;' "$desktop"
check "appstreamcli validate is clean" bash -c "appstreamcli validate --no-net --explain \
  '$root/usr/share/metainfo/me.sorrelquint.ferrowin.metainfo.xml'"
for size in 16 22 24 32 48 64 128 256 512; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/me.sorrelquint.ferrowin.png"
  check "the ${size}px icon is a ${size}x${size} PNG" python3 - "$png" "$size" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read(24)
size = int(sys.argv[2])
sys.exit(0 if data[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", data[16:24]) == (size, size) else 1)
PY
done
for page in ferrowin ferrowin-cloud; do
  check "man page $page renders without warnings" bash -c "
    out=\$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
      '$root/usr/share/man/man1/$page.1.gz' 2>&1 >/dev/null)
    [ -z \"\$out\" ] || { echo \"\$out\"; false; }"
done
# Each page names every option its program's --help lists, and ferrowin(1)
# every variable ferrowin's --help lists and every FERROWIN_ name in the program.
man_source() { zcat "$root/usr/share/man/man1/$1.1.gz" | sed 's/\\-/-/g'; }
for page in ferrowin ferrowin-cloud; do
  names=$("$root/usr/bin/$page" --help | grep -oE -- '--[a-z][a-z-]*|\b[A-Z][A-Z_]*_[A-Z]+\b' | sort -u)
  [ "$page" = ferrowin ] &&
    names+=$'\n'$(grep -aoE 'FERROWIN_[A-Z][A-Z_]*[A-Z]' "$root/usr/bin/ferrowin" | sort -u)
  check "$page(1) names every option and variable of its --help ($(wc -w <<<"$names") names)" \
    bash -c 'source=$(cat); missing=""
      for name in $1; do
        grep -qE -- "(^|[^A-Za-z0-9_-])$name([^A-Za-z0-9_-]|\$)" <<<"$source" || missing+=" $name"
      done
      [ -z "$missing" ] || { echo "missing:$missing"; false; }' _ "$names" < <(man_source "$page")
done

# --- The service as its systemd user units start it ---------------------------------------
units="$root/usr/lib/systemd/user"
mkdir -m 700 "$work/verify-runtime"
check "systemd-analyze --user verify is clean" bash -c "
  out=\$(XDG_RUNTIME_DIR='$work/verify-runtime' systemd-analyze --user verify --man=no \
    '$units/ferrowin-cloud.socket' '$units/ferrowin-cloud.service' 2>&1) && [ -z \"\$out\" ] \
    || { echo \"\$out\"; false; }"
exec_line=$(sed -n 's/^ExecStart=//p' "$units/ferrowin-cloud.service")
# systemd writes a literal $ as $$ in ExecStart; the unit runs the installed binary,
# which here lives in the unpacked tree.
command=${exec_line//\$\$/\$}
command=${command//\/usr\/bin\/ferrowin-cloud/$root/usr/bin/ferrowin-cloud}
app_default=$("$root/usr/bin/ferrowin" --help | tr -s ' \n' ' ' |
  sed -n 's|.*FERROWIN_CLOUD_URL [^(]*(default http://\([^,)]*\).*|\1|p')
check "the socket listens on the app's default address ($app_default)" \
  grep -qx "ListenStream=$app_default" "$units/ferrowin-cloud.socket"
# A free port below the kernel's ephemeral range, which every port-0 listener and
# outgoing connection of this machine draws from, so none of those can take it
# before systemd-socket-activate binds it.
port=$(python3 - <<'PY'
import random, socket
low = int(open("/proc/sys/net/ipv4/ip_local_port_range").read().split()[0])
# Where the range starts lower there are no such ports; any free one does there.
for _ in range(100 if low > 11000 else 0):
    port = random.randrange(10000, low)
    with socket.socket() as s:
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            continue
    print(port)
    break
else:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        print(s.getsockname()[1])
PY
)
# Polls until the service at $port answers /api/me; a minute is only a guard
# against one that never does.
answer_401() {
  local answer=
  for _ in $(seq 1 600); do
    answer=$(curl -s --max-time 30 -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/api/me" 2>/dev/null)
    [ "$answer" = 401 ] && break
    sleep 0.1
  done
  echo "$answer"
}
mkdir -p "$work/home"
# Like the socket unit: the service starts at the first connection and is handed
# the listening socket, so the port below is never bound by the service itself.
# systemd-socket-activate passes on HOME but only the environment named with -E.
eval "set -- $command"
HOME="$work/home" systemd-socket-activate -l "127.0.0.1:$port" -E XDG_DATA_HOME="$work/data" \
  "$@" >"$work/service.log" 2>&1 &
service_pid=$!
answer=$(answer_401)
check "the socket-activated service answers /api/me (401 without a session)" test "$answer" = 401
check "its database is in the XDG data folder" \
  test -f "$work/data/me.sorrelquint.ferrowin/local-cloud.sqlite"
check "it served the handed-over socket" grep -q "listening on http://127.0.0.1:$port" \
  "$work/service.log"
kill "$service_pid" 2>/dev/null
wait "$service_pid" 2>/dev/null
service_pid=
(
  unset XDG_DATA_HOME
  export HOME="$work/home2"
  mkdir -p "$HOME"
  eval "set -- $command"
  systemd-socket-activate -l "127.0.0.1:$port" "$@" >"$work/service2.log" 2>&1 &
  pid=$!
  answer_401 >/dev/null
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
)
check "without XDG_DATA_HOME the database is in ~/.local/share" \
  test -f "$work/home2/.local/share/me.sorrelquint.ferrowin/local-cloud.sqlite"

# --- The installed app -----------------------------------------------------------------------
mkdir -p "$work/runtime" "$work/config"
chmod 700 "$work/runtime"
check "the installed ferrowin --self-test passes" bash -c "
  XDG_RUNTIME_DIR='$work/runtime' XDG_CONFIG_HOME='$work/config' HOME='$work/home' \
    timeout 120 xvfb-run -a -s '-screen 0 1600x1000x24' \
    dbus-run-session -- '$root/usr/bin/ferrowin' --self-test"

# The app's first run with its service not running, under Xvfb with a private
# session bus: firstrun.test.mjs.
check "the installed app gets its service going and shows the sign-in screen" \
  env FERROWIN_HOST_BIN="$root/usr/bin/ferrowin" FERROWIN_PACKAGE_ROOT="$root" \
  FERROWIN_PACKAGE_VERSION="$version" timeout 600 xvfb-run -a -s '-screen 0 1600x1000x24' \
  dbus-run-session -- node --test --test-concurrency=1 apps/desktop/tests/package/firstrun.test.mjs

echo
if ((failures)); then
  echo "package: $failures check(s) failed"
  exit 1
fi
echo "package: all checks passed"
