#!/usr/bin/env bash
# Builds the backend's libFuzzer targets with clang and runs each for a while (not part of CI).
# usage: scripts/fuzz-backend.sh [SECONDS_PER_TARGET]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
out=build/fuzz-backend
mkdir -p "$out"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -Ibackend/include)

clang++ "${flags[@]}" backend/fuzz/rest_query_fuzz.cpp backend/src/rest_query.cpp \
  backend/src/http_util.cpp -o "$out/rest_query_fuzz"
clang++ "${flags[@]}" backend/fuzz/jwt_fuzz.cpp backend/src/jwt.cpp backend/src/crypto.cpp \
  $(pkg-config --cflags --libs libsodium) -o "$out/jwt_fuzz"

for target in rest_query_fuzz jwt_fuzz; do
  printf '\n== %s (%ss)\n' "$target" "$seconds"
  mkdir -p "$out/corpus-$target"
  "$out/$target" -max_total_time="$seconds" -max_len=4096 "$out/corpus-$target"
done
