#!/usr/bin/env bash
# Builds and runs every benchmark; each prints its ratio against the peer it is compared with.
set -euo pipefail
cd "$(dirname "$0")/.."

[ -f build/native/CMakeCache.txt ] || cmake --preset native
cmake --build --preset native --target benchmarks

shopt -s nullglob
benchmarks=(build/native/bench/*)
if [ ${#benchmarks[@]} -eq 0 ]; then
  echo "no native benchmarks yet"
fi
for benchmark in "${benchmarks[@]}"; do
  [ -x "$benchmark" ] || continue
  printf '\n== %s\n' "$(basename "$benchmark")"
  "$benchmark"
done

# The WebAssembly build in Node against the native build, where both are built.
shopt -s nullglob
for benchmark in core/wasm/bench/*.bench.mjs; do
  [ -f build/wasm/out/core.wasm ] && [ -x build/bin/quillmoth-cli ] || break
  printf '\n== %s\n' "$(basename "$benchmark")"
  node --no-experimental-fetch "$benchmark"
done

# Page benchmarks in Chromium: they need the WebAssembly build and the page's packages.
if [ -f build/wasm/out/core.wasm ] && [ -d ui/node_modules ]; then
  printf '\n== page benchmarks (Chromium)\n'
  (cd ui && npx vitest run --config vitest.bench.config.ts)
fi
