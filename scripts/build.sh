#!/usr/bin/env bash
# Builds everything in release mode: the drawing core to WebAssembly, the page (which bundles it)
# into dist/, then the native programs (the desktop program embeds dist/) into build/bin/.
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs

step() { printf '\n== %s\n' "$*"; }

step "drawing core (WebAssembly)"
cmake --preset wasm >/dev/null
cmake --build --preset wasm

step "page"
(cd ui && npm run --silent build)

step "native programs and tests"
cmake --preset native >/dev/null
cmake --build --preset native
