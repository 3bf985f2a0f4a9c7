#!/usr/bin/env bash
# Builds the program with ThreadSanitizer (build-tsan/) and runs it with -j 8 over batches of
# damaged and cut-off compressed scores, whose messages the jobs log at the same moments.
# Usage: scripts/tsan.sh [ROUNDS]   (default 10)
# Exits non-zero on the first report of ThreadSanitizer.
set -euo pipefail
rounds="${1:-10}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-tsan"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTAVEPORT_TESTS=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
ninja -C "$build" staveport >/dev/null

work="$(mktemp -d "${TMPDIR:-/tmp}/svptsan.XXXXXX")"
trap 'rm -rf "$work"' EXIT
demo="$root/examples/MorningSong-compressed.nwc"
size=$(stat -c %s "$demo")
# One byte changed at every tenth offset after the container header (the stream's check or its
# data then fails), and the stream cut at every tenth length.
for ((at = 8; at < size; at += 10)); do
  cp "$demo" "$work/flip-$at.nwc"
  printf '\xa5' | dd of="$work/flip-$at.nwc" bs=1 seek="$at" conv=notrunc status=none
  head -c "$at" "$demo" >"$work/cut-$at.nwc"
done
echo "tsan.sh: $rounds rounds of -j 8 over $(ls "$work" | wc -l) damaged compressed scores"
for ((i = 1; i <= rounds; i++)); do
  TSAN_OPTIONS="halt_on_error=1 exitcode=66" "$build/staveport" -j 8 "$work"/*.nwc 2>"$work/stderr" ||
    { grep -A40 'WARNING: ThreadSanitizer' "$work/stderr" || tail -20 "$work/stderr"; exit 1; }
done
echo "tsan.sh: no reports"
