#!/usr/bin/env bash
# Runs a command against a throw-away PostgreSQL 15 cluster and removes the cluster afterwards:
#
#   scripts/with-postgres.sh <command> [args...]
#
# The cluster lives in a fresh temporary folder, runs as an unprivileged user (the invoking user,
# or the `postgres` system account when invoked as root, since PostgreSQL refuses to run as root)
# and listens on 127.0.0.1 on a port free at start-up. The command sees:
#   QM_TEST_DATABASE_URL  postgresql://quillmoth@127.0.0.1:<port>/quillmoth
#   PGPASSFILE            an owner-only file with that role's password, made at random here
#   QM_TEST_PG_BIN        the folder of initdb, pg_ctl, pg_dump and psql
# The command's exit status is this script's.
set -euo pipefail

pg_bin=${QM_PG_BIN:-/usr/lib/postgresql/15/bin}
if [ ! -x "$pg_bin/initdb" ]; then
  echo "with-postgres: $pg_bin/initdb not found (install postgresql-15)" >&2
  exit 1
fi
if [ $# -eq 0 ]; then
  echo "usage: with-postgres.sh <command> [args...]" >&2
  exit 2
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/quillmoth-pg.XXXXXXXX")
run_as=()
if [ "$(id -u)" -eq 0 ]; then
  run_as=(setpriv --reuid=postgres --regid=postgres --init-groups --)
  # The server's account only passes through the folder; it cannot list it.
  chmod 0711 "$root"
fi
data="$root/data"
sockets="$root/sockets"
logs="$root/logs"
mkdir -m 0700 "$data" "$sockets" "$logs"
[ ${#run_as[@]} -eq 0 ] || chown postgres:postgres "$data" "$sockets" "$logs"

stop_cluster() {
  "${run_as[@]}" "$pg_bin/pg_ctl" -D "$data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$root"
}
trap stop_cluster EXIT
trap 'exit 130' INT TERM

# The password only ever lives in files inside the temporary folder.
password=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
pwfile="$root/password"
(umask 077 && printf '%s\n' "$password" >"$pwfile")
[ ${#run_as[@]} -eq 0 ] || chown postgres:postgres "$pwfile"
"${run_as[@]}" "$pg_bin/initdb" -D "$data" -U quillmoth --pwfile="$pwfile" \
  --auth-local=scram-sha-256 --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 \
  >"$root/initdb.log" 2>&1 || { cat "$root/initdb.log" >&2; exit 1; }
rm -f "$pwfile"

free_port() {
  node -e 'const s=require("net").createServer();s.listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close();});'
}

# Another program may take the chosen port before the server binds it: try a few.
port=
for _ in 1 2 3 4 5; do
  candidate=$(free_port)
  if "${run_as[@]}" "$pg_bin/pg_ctl" -D "$data" -w -t 60 -l "$logs/server.log" \
    -o "-c listen_addresses=127.0.0.1 -p $candidate -k $sockets -c fsync=off" start >/dev/null; then
    port=$candidate
    break
  fi
done
if [ -z "$port" ]; then
  echo "with-postgres: the server did not start" >&2
  cat "$logs/server.log" >&2 || true
  exit 1
fi

export PGPASSFILE="$root/pgpass"
(umask 077 && printf '127.0.0.1:%s:*:quillmoth:%s\n' "$port" "$password" >"$PGPASSFILE")
PGHOST=127.0.0.1 PGPORT=$port PGUSER=quillmoth "$pg_bin/psql" -q -d postgres \
  -c 'CREATE DATABASE quillmoth' >/dev/null

export QM_TEST_DATABASE_URL="postgresql://quillmoth@127.0.0.1:$port/quillmoth"
export QM_TEST_PG_BIN="$pg_bin"
status=0
"$@" || status=$?
exit $status
