# Sourced: a throw-away PostgreSQL cluster in a temporary folder, reachable only
# through a Unix socket there (never a system-wide server). initdb refuses to
# run as root, so under root the cluster belongs to the `postgres` user.
#   pg_cluster_start; url=$(pg_cluster_createdb NAME); ...; pg_cluster_remove
pg_bin="${FERROWIN_PG_BIN:-$(pg_config --bindir)}"
pg_dir=""
pg_port=""
pg_as_owner=()

pg_cluster_start() {
  # Under /tmp rather than $TMPDIR: a socket's path must stay short.
  pg_dir=$(mktemp -d /tmp/fw-pg-XXXXXX)
  chmod 755 "$pg_dir"
  # Trust sign-in is safe only while nobody else can reach the socket.
  mkdir -m 700 "$pg_dir/sock"
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres: "$pg_dir" "$pg_dir/sock"
    pg_as_owner=(runuser -u postgres --)
  fi
  pg_port=$((20000 + RANDOM % 40000))
  "${pg_as_owner[@]}" "$pg_bin/initdb" -D "$pg_dir/data" -U ferrowin --auth=trust -E UTF8 \
    --locale=C >/dev/null
  "${pg_as_owner[@]}" "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/log" -w \
    -o "-k $pg_dir/sock -p $pg_port -c listen_addresses='' -c max_connections=200" start >/dev/null
}

# Creates database NAME and prints its address for --db.
pg_cluster_createdb() {
  "$pg_bin/createdb" -h "$pg_dir/sock" -p "$pg_port" -U ferrowin "$1"
  echo "postgresql://ferrowin@/$1?host=$pg_dir/sock&port=$pg_port"
}

pg_cluster_remove() {
  [ -n "$pg_dir" ] || return 0
  "${pg_as_owner[@]}" "$pg_bin/pg_ctl" -D "$pg_dir/data" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$pg_dir"
  pg_dir=""
}
