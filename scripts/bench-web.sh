#!/usr/bin/env bash
# The WebAssembly build beside the native program, in one run: the benchmark's large score
# (plain and compressed) converted by the native program and by the node entry
# (web/staveport.mjs) in turns, best of 5 each, whole runs from start to exit (node's start and the
# module's compilation included); the bytes of the page's first load (as stored, and gzipped as a
# host would send them); and the benchmark's 1,000 small scores dropped on the page in chromium,
# time per score, beside the native program's one-job run over the same files. Node's own start
# (node -e '', best of 5) is timed too: the goal, the large score's conversion in WebAssembly at
# most 2.5 times the native time, is checked on the run without it (the page starts its module
# once, not per score); the whole run's ratio is printed beside it.
#
#   bash scripts/bench-web.sh
#
# Builds what it needs: the benchmark build (build-bench, as scripts/bench.sh) and the page
# (scripts/web.sh). Exit status 1 when the goal is missed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG" \
  -DSTAVEPORT_BENCH=ON -DSTAVEPORT_TESTS=OFF >/dev/null
ninja -C "$build" staveport make_bench_scores >/dev/null
bash scripts/web.sh >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/staveport-bench-web.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
"$build/bench/make_bench_scores" "$scratch" >/dev/null

# timed COMMAND...: the wall time of one run in T (seconds).
timed() {
  local t0 t1
  t0=$EPOCHREALTIME
  "$@" 2>"$scratch/err" || { echo "bench-web: $* failed:" >&2; cat "$scratch/err" >&2; exit 2; }
  t1=$EPOCHREALTIME
  T=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')
}
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

status=0
start=""
for i in 1 2 3 4 5; do
  timed node -e ''
  start=$(min "$start" "$T")
done
printf "Node's own start (node -e ''): %.3f s\n\n" "$start"
echo "Large score, whole runs, best of 5 (native and WebAssembly in turns):"
for name in large large_z; do
  native="" wasm=""
  for i in 1 2 3 4 5; do
    timed "$build/staveport" "$scratch/$name.nwc"
    native=$(min "$native" "$T")
    cp "$scratch/$name.xml" "$scratch/$name.native.xml"
    timed node web/staveport.mjs "$scratch/$name.nwc"
    wasm=$(min "$wasm" "$T")
  done
  cmp -s "$scratch/$name.xml" "$scratch/$name.native.xml" ||
    { echo "bench-web: $name: the two builds wrote different files" >&2; exit 2; }
  whole=$(awk -v a="$native" -v b="$wasm" 'BEGIN { printf "%.2f", b / a }')
  ratio=$(awk -v a="$native" -v b="$wasm" -v s="$start" 'BEGIN { printf "%.2f", (b - s) / a }')
  verdict=PASS
  if [ "$name" = large ] && awk -v r="$ratio" 'BEGIN { exit !(r > 2.5) }'; then
    verdict=FAIL
    status=1
  fi
  [ "$name" = large ] || verdict="(no goal)"
  printf '  %-8s %8d bytes in, %9d bytes out: native %.3f s, WebAssembly %.3f s (%sx);' \
    "$name" "$(wc -c <"$scratch/$name.nwc")" "$(wc -c <"$scratch/$name.xml")" "$native" "$wasm" \
    "$whole"
  printf ' without node'"'"'s start %.3f s, %sx  %s\n' \
    "$(awk -v b="$wasm" -v s="$start" 'BEGIN { print b - s }')" "$ratio" "$verdict"
done

echo
echo "The page's first load (every file of build-web/page is loaded when it opens):"
total=0 zipped=0
for file in build-web/page/*; do
  bytes=$(wc -c <"$file")
  gz=$(gzip -9 -c "$file" | wc -c)
  total=$((total + bytes))
  zipped=$((zipped + gz))
  printf '  %-26s %9d bytes, %9d gzipped\n' "$(basename "$file")" "$bytes" "$gz"
done
printf '  %-26s %9d bytes, %9d gzipped\n' "in all" "$total" "$zipped"

echo
echo "1,000 small scores (the benchmark's batch), one job:"
one=""
for i in 1 2 3; do
  timed "$build/staveport" "$scratch"/batch/s*.nwc
  one=$(min "$one" "$T")
done
awk -v t="$one" 'BEGIN { printf "  native: 1000 scores in %.3f s, %.2f ms per score\n", t, t }'
rm -f "$scratch"/batch/*.xml
node bench/page-batch.mjs build-web/page "$scratch/batch" 3 | sed 's/^/  /'
exit $status
