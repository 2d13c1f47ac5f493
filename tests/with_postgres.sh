#!/bin/sh
# Runs a command beside a throw-away PostgreSQL server: a new cluster in a temporary folder,
# reachable only through a Unix socket there, stopped and removed afterwards. The command
# finds it in KEL_TEST_POSTGRES (a connection string) and can stop and start it with
# "$KEL_TEST_PGCTL stop|start" (to see what a client does while the server is away).
# The server refuses to run as root, so as root it runs as the user "nobody".
# Without the server programs the command runs alone (its PostgreSQL cases are then skipped).
set -eu
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "with_postgres: no PostgreSQL server installed; running without it" >&2
  exec "$@"
fi
dir=$(mktemp -d /tmp/kel-pg.XXXXXX)
as_server=""
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$dir"
  as_server="runuser -u nobody --"
fi
cleanup() {
  $as_server "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap cleanup EXIT INT TERM
$as_server "$bindir/initdb" -D "$dir/data" -U kel -A trust -E UTF8 --locale=C >"$dir/initdb.log" 2>&1 ||
  { cat "$dir/initdb.log" >&2; exit 1; }
cat >>"$dir/data/postgresql.conf" <<CONF
listen_addresses = ''
unix_socket_directories = '$dir'
fsync = off
CONF
ctl="$as_server $bindir/pg_ctl -D $dir/data -l $dir/server.log -w"
$ctl start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
export KEL_TEST_POSTGRES="host=$dir user=kel dbname=postgres"
export KEL_TEST_PGCTL="$ctl"
status=0
"$@" || status=$?
exit $status
