#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite: the GoogleTest suites, then
# the page (scripts/web.sh) against the native program, through the node entry and in chromium.
# STAVEPORT_SANITIZE=1 builds and tests under AddressSanitizer and UndefinedBehaviorSanitizer (the
# suites only: the WebAssembly build is the same either way).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if [ "${STAVEPORT_SANITIZE:-0}" = 1 ]; then
  build=build-sanitize
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSTAVEPORT_SANITIZE=ON -DSTAVEPORT_TESTS=ON >/dev/null
else
  build=build
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTAVEPORT_TESTS=ON >/dev/null
fi
ninja -C "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
if [ "${STAVEPORT_SANITIZE:-0}" != 1 ]; then
  bash scripts/web.sh
  bash web/tests/identity.sh "$build/staveport"
  node web/tests/browser.mjs build-web/page "$build/staveport" build-web/page-screenshot.png
fi
