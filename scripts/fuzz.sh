#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) in
# build/fuzz and runs each for FUZZ_SECONDS (default 60) on the machine's cores, from a corpus that
# starts with a few seeds and grows in build/fuzz/corpus. Not part of `make test` or CI.
# Targets: content, png, brush and live_stroke (the drawing core: sketch contents, PNG files, brush
# definitions, live stroke events); http_json, realtime_message, jwt and rest_query (what strangers
# send the backend).
#   make fuzz                  every target
#   FUZZ_SECONDS=600 scripts/fuzz.sh png   one target for ten minutes
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-60}"
targets=("${@:-content png brush live_stroke http_json realtime_message jwt rest_query}")
read -r -a targets <<<"${targets[*]}"
out=build/fuzz

if [ ! -f "$out/CMakeCache.txt" ]; then
  sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
  cmake -S . -B "$out" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_C_FLAGS="$sanitizers" -DCMAKE_CXX_FLAGS="$sanitizers" \
    -DQM_BUILD_FUZZ=ON -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF -DQM_WERROR=OFF \
    -DQM_BIN_DIR="$PWD/$out/bin"
fi

for target in "${targets[@]}"; do
  nice cmake --build "$out" --target "qm_fuzz_$target"
  corpus="$out/corpus/$target"
  mkdir -p "$corpus" "$out/crashes/$target"
  # Seeds: a PNG, a small document that holds it, a brush definition, a live brush stroke, and for
  # the backend a request of each kind.
  png='iVBORw0KGgoAAAANSUhEUgAAAAQAAAACCAYAAAB/qH1jAAAAI0lEQVR4nGP4z8DwHwgbgBQYMHCJyDGcSDECijP8b2hocAAACB0O0EB6nMsAAAAASUVORK5CYII='
  case "$target" in
    png) echo "$png" | base64 -d >"$corpus/seed-rgba.png" ;;
    content)
      printf '{"__v":1,"layers":[{"id":"layer-1","name":"Background","visible":true,"opacity":100,"isBackground":true,"isReference":false,"isText":false,"isShape":false,"data":"data:image/png;base64,%s"},{"id":"r","isReference":true,"referenceImage":{"dataUrl":"data:image/png;base64,%s","x":1,"y":2,"width":8,"height":4}},{"id":"s","isShape":true,"shape":{"type":"path","anchors":[{"x":0.5}]}}]}' \
        "$png" "$png" >"$corpus/seed-document.json" ;;
    brush)
      printf '{"tipShape":"square","spacing":20,"texture":"splatter","textureAmount":80,"stampCount":3,"stampRows":2,"jitter":40,"hardness":30,"size":12,"colorHueJitter":50,"unknown":{"nested":[1,2,{"x":null}]}}' >"$corpus/seed-definition.json" ;;
    live_stroke)
      printf '%s\n' \
        'stroke:begin {"strokeId":"s","layerId":"layer-1","tool":"brush","brushId":"b","color":[9,80,200],"brushSize":14,"opacity":0.8,"hardness":40,"point":{"x":2,"y":3,"pressure":0.5}}' \
        'stroke:points {"strokeId":"s","points":[{"x":20,"y":9},{"x":-1e9,"y":1e300},{"x":12,"y":14,"pressure":0.1}]}' \
        'stroke:end {"strokeId":"s"}' >"$corpus/seed-events.txt" ;;
    http_json)
      # The first byte picks the endpoint (see backend/fuzz/http_json_fuzz.cpp).
      printf '\000{"email":"a@example.com","password":"secret1","data":{"full_name":"A"}}' >"$corpus/seed-signup"
      printf '\004{"data":{"full_name":"B","x":[1,{"y":null}]}}' >"$corpus/seed-user"
      printf '\006{"name":"brush","settings":{"size":4,"list":[1,2]}}' >"$corpus/seed-insert"
      printf '\007{"description":"d"}' >"$corpus/seed-update"
      printf '\013{"action":"updateDisplayName","displayName":"Ada"}' >"$corpus/seed-account"
      printf '\017{"localKey":"local-1","snapshot":"data:image/png;base64,%s","width":4,"height":2}' \
        "$png" >"$corpus/seed-still" ;;
    realtime_message)
      printf '\000[null,"1","realtime:a","phx_join",{"config":{"broadcast":{"self":true},"presence":{"key":"k"},"postgres_changes":[{"event":"*","schema":"public","table":"sketches","filter":"id=eq.1"}]},"access_token":"user-token"}]' >"$corpus/seed-join"
      printf '\000{"topic":"realtime:a","event":"broadcast","payload":{"type":"broadcast","event":"e","payload":{"a":1}},"ref":"2"}' >"$corpus/seed-broadcast"
      printf '\001\003\000\001\012\001\000\0012realtime:ae{"a":[1]}' >"$corpus/seed-binary" ;;
    jwt) printf 'eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJleHAiOjF9.c2ln' >"$corpus/seed-token" ;;
    rest_query) printf 'select=id,name&id=eq.1&name=in.(a,b)&order=name.desc.nullslast&limit=2' >"$corpus/seed-query" ;;
  esac
  printf '\n== %s: %s s\n' "$target" "$seconds"
  nice "$out/fuzzers/qm_fuzz_$target" "$corpus" \
    -max_total_time="$seconds" -rss_limit_mb=4096 -max_len=65536 \
    -artifact_prefix="$out/crashes/$target/" -print_final_stats=1 2>&1 |
    grep -E '^(#[0-9]+ +(DONE|INITED)|stat::|==[0-9]+==ERROR|SUMMARY|artifact)' || true
  crashes=$(find "$out/crashes/$target" -type f | wc -l)
  echo "crash files in $out/crashes/$target: $crashes"
done
