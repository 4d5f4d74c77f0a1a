#!/usr/bin/env bash
# Runs every test of every runtime after a build. Any failure fails the run; the last line adds up
# the results of every runner.
set -uo pipefail
cd "$(dirname "$0")/.."

results=build/test-results
rm -rf "$results"
mkdir -p "$results"
status=0

step() { printf '\n== %s\n' "$*"; }
run() { "$@" || status=1; }

step "native tests (CTest)"
run ctest --preset native --output-on-failure --output-junit "$PWD/$results/ctest.xml"

shopt -s nullglob
wasm_tests=(core/wasm/tests/*.test.mjs)
if [ ${#wasm_tests[@]} -gt 0 ]; then
  step "drawing core in WebAssembly (node --test)"
  run node --no-experimental-fetch --test \
    --test-reporter=spec --test-reporter-destination=stdout \
    --test-reporter=junit --test-reporter-destination="$results/wasm.xml" "${wasm_tests[@]}"
fi

step "page unit tests (Vitest)"
(cd ui && npx vitest run --config vite.config.ts \
  --reporter=default --reporter=junit --outputFile.junit="../$results/vitest.xml") || status=1

step "backend with the real client library (Vitest)"
(cd ui && npx vitest run --config vitest.backend.config.ts \
  --reporter=default --reporter=junit --outputFile.junit="../$results/backend-client.xml") || status=1

step "backend with the real client library on PostgreSQL (Vitest)"
(cd ui && ../scripts/with-postgres.sh npx vitest run --config vitest.backend.config.ts \
  --reporter=default --reporter=junit --outputFile.junit="../$results/backend-client-postgres.xml" \
  ../backend/tests/client ../backend/tests/realtime) || status=1

step "page in Chromium (Playwright)"
(cd ui && npx vitest run --config vitest.e2e.config.ts \
  --reporter=default --reporter=junit --outputFile.junit="../$results/e2e.xml") || status=1

step "summary"
node scripts/summarise-tests.mjs "$results"/*.xml || status=1
exit $status
