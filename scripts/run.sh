#!/usr/bin/env bash
# Starts the local backend on a free loopback port with its data in the user's data folder, then
# opens Quillmoth pointed at it. Closing the program stops the backend.
set -euo pipefail
cd "$(dirname "$0")/.."

data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/quillmoth-backend"
local_config=config/quillmoth.local.json

port_is_free() {
  node -e 'const s=require("net").createServer();s.once("error",()=>process.exit(1));s.listen(+process.argv[1],"127.0.0.1",()=>s.close(()=>process.exit(0)))' "$1"
}
free_port() {
  node -e 'const s=require("net").createServer();s.listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})'
}

# Keep the port of the last run when it is still free, so that the build need not change.
port=""
if [ -f "$local_config" ]; then
  port=$(node -e 'const c=require(process.argv[1]);const m=/:(\d+)$/.exec(c.backendUrl||"");console.log(m?m[1]:"")' "$PWD/$local_config")
fi
if [ -z "$port" ] || ! port_is_free "$port"; then
  port=$(free_port)
  printf '{\n  "backendUrl": "http://127.0.0.1:%s",\n  "webBaseUrl": "http://127.0.0.1:%s"\n}\n' \
    "$port" "$port" > "$local_config"
fi

scripts/build.sh

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display (DISPLAY or WAYLAND_DISPLAY) to open the window on" >&2
  exit 1
fi

# The backend writes the publishing fallback's settings (its URL and service credential, owner-only)
# into its data folder; the program finds them through this variable.
export QUILLMOTH_PUBLISHING_ENV="$data_dir/publishing.env"
build/bin/quillmoth-backend --port "$port" --data-dir "$data_dir" --public-url "http://127.0.0.1:$port" &
backend=$!
trap 'kill "$backend" 2>/dev/null; wait "$backend" 2>/dev/null || true' EXIT
build/bin/quillmoth
