#!/usr/bin/env bash
# Starts N quillmoth-backend processes on one PostgreSQL database for local trials, prints their
# addresses, and stops them all on Ctrl-C (or when one of them ends):
#
#   scripts/backend-processes.sh N [postgresql://...]
#
# Without an address the processes use $DATABASE_URL, or else $QM_TEST_DATABASE_URL, so a
# throw-away database is one line away:
#
#   scripts/with-postgres.sh scripts/backend-processes.sh 3
#
# The processes share one data folder (made here and removed afterwards), so a token signed by
# one is good on the others; further options (after the address) go to every process.
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-}
if ! [[ "$count" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: backend-processes.sh N [postgresql://...] [backend options...]" >&2
  exit 2
fi
shift
url=${1:-${DATABASE_URL:-${QM_TEST_DATABASE_URL:-}}}
[ $# -eq 0 ] || shift
if [ -z "$url" ]; then
  echo "backend-processes: give a postgresql:// address or set DATABASE_URL" >&2
  exit 2
fi
backend=${QM_BACKEND_BINARY:-build/bin/quillmoth-backend}
if [ ! -x "$backend" ]; then
  echo "backend-processes: $backend not found (cmake --build build/native --target quillmoth-backend)" >&2
  exit 1
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/quillmoth-processes.XXXXXXXX")
pids=()
stop_all() {
  [ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$root"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# Each process announces its port on its first line once it listens; the first one also makes
# the shared folder's secrets, so the others start after it.
for i in $(seq 1 "$count"); do
  log="$root/process-$i.log"
  "$backend" --data-dir "$root/data" --database "$url" "$@" >"$log" 2>&1 &
  pids+=($!)
  until grep -q '^quillmoth-backend listening on ' "$log"; do
    if ! kill -0 "${pids[-1]}" 2>/dev/null; then
      echo "backend-processes: process $i did not start:" >&2
      cat "$log" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "process $i (pid ${pids[-1]}, log $log): $(sed -n 's/^quillmoth-backend listening on //p' "$log")"
done
echo "${count} backend processes on one database; Ctrl-C stops them."
wait -n "${pids[@]}"
