#!/usr/bin/env bash
# Builds the Release benchmark, writes the benchmark scores and converts them with the program:
# the large score plain and compressed, the chord-heavy score, and a batch of 1,000 small scores in
# one command line, and with -j 0 against one job. The large plain conversion, its I/O floor
# (bench/io_floor: reading the input and writing as many bytes to a file beside it, flushed to the
# disk before its rename and its folder after, nothing else)
# and the compressed conversion take turns; best of 5 runs each. Every goal is
# printed with PASS or FAIL. Then the in-process benchmark shows how reading, releasing and
# writing share the time.
#
#   bash scripts/bench.sh
#
# STAVEPORT_BENCH_BUILD: build folder (default build-bench). STAVEPORT_BENCH_DIR: folder for the
# scores and outputs, kept afterwards (default: a fresh temporary folder, removed at the end).
# Exit status 1 when a goal is missed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh time

build=${STAVEPORT_BENCH_BUILD:-build-bench}
# -g leaves the code as it is and lets a profiler name the lines.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG" \
  -DSTAVEPORT_BENCH=ON -DSTAVEPORT_TESTS=OFF >/dev/null
ninja -C "$build" staveport make_bench_scores StaveportBench io_floor >/dev/null
exe="$build/staveport"

if [ -n "${STAVEPORT_BENCH_DIR:-}" ]; then
  scratch=$STAVEPORT_BENCH_DIR
  mkdir -p "$scratch"
else
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/staveport-bench.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
fi
"$build/bench/make_bench_scores" "$scratch"

# run_timed NAME COMMAND...: runs the command under GNU time; sets T (wall seconds) and RSS (peak
# resident KiB). The command's standard error goes to $scratch/NAME.err.
run_timed() {
  local name=$1 t0 t1
  shift
  t0=$EPOCHREALTIME
  if ! /usr/bin/time -f '%M' -o "$scratch/$name.rss" "$@" 2>"$scratch/$name.err"; then
    echo "bench: $* failed:" >&2
    tail -n 5 "$scratch/$name.err" >&2
    exit 2
  fi
  t1=$EPOCHREALTIME
  T=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')
  RSS=$(tail -n 1 "$scratch/$name.rss")
}

min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }
max() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b > a) ? b : a }'; }

declare -A best peak

# convert NAME INPUTS...: one timed conversion of the inputs in one command line; keeps the best
# time and the largest peak of NAME.
convert() {
  local name=$1 saved
  shift
  run_timed "$name.conv" "$exe" "$@"
  saved=$(grep -c "conversion saved" "$scratch/$name.conv.err" || true)
  if [ "$saved" -ne $# ]; then
    echo "bench: $name: $saved of $# conversions saved" >&2
    grep -v "conversion saved" "$scratch/$name.conv.err" | head -n 5 >&2
    exit 2
  fi
  best[$name]=$(min "${best[$name]:-}" "$T")
  peak[$name]=$(max "${peak[$name]:-}" "$RSS")
}

# floor INPUT OUTPUT: the I/O floor of a conversion of INPUT whose output is OUTPUT.
floor() {
  run_timed floor "$build/bench/io_floor" "$1" "$(wc -c <"$2")" "${2%.xml}.floor.xml"
  best[floor]=$(min "${best[floor]:-}" "$T")
}

# record NAME FLOOR INPUTS...: the line of NAME in the results.
record() {
  local name=$1 floor=$2 inbytes outbytes
  shift 2
  local outputs=("${@/%.nwc/.xml}")
  inbytes=$(cat "$@" | wc -c)
  outbytes=$(cat "${outputs[@]}" | wc -c)
  read -r _ files objects members _ < <(grep "^$name " "$scratch/scores.txt")
  echo "$name $files $objects $members $inbytes $outbytes ${best[$name]} ${peak[$name]} $floor" \
    >>"$scratch/results.txt"
}

: >"$scratch/results.txt"
# Five rounds each, best time counts. The large score, its I/O floor and the compressed score
# take turns, so that all three see the same machine (and the same writing back of earlier
# outputs by the kernel).
for i in 1 2 3 4 5; do
  convert large "$scratch/large.nwc"
  floor "$scratch/large.nwc" "$scratch/large.xml"
  convert large_z "$scratch/large_z.nwc"
done
record large "${best[floor]}" "$scratch/large.nwc"
record large_z 0 "$scratch/large_z.nwc"
for i in 1 2 3 4 5; do convert chords "$scratch/chords.nwc"; done
record chords 0 "$scratch/chords.nwc"
for i in 1 2 3 4 5; do convert batch "$scratch"/batch/s*.nwc; done
record batch 0 "$scratch"/batch/s*.nwc

# Parallel jobs: the batch scores converted with -r into an output folder, with one job and with
# one per CPU (-j 0), alternately, best of 5 each; both runs must give the same files and lines.
# Once as the one batch folder, once spread over 30 folders (hard links to the same scores).
rm -rf "$scratch/tree"
i=0
for f in "$scratch"/batch/s*.nwc; do
  d="$scratch/tree/f$((i % 10))/g$((i % 3))"
  mkdir -p "$d"
  ln "$f" "$d/"
  i=$((i + 1))
done
jobs_speedup() {
  local name=$1 dir=$2 one="" all="" k
  for k in 1 2 3 4 5; do
    rm -rf "$scratch/$name.out1" "$scratch/$name.out0"
    run_timed "$name.j1" "$exe" -r -o "$scratch/$name.out1" "$dir"
    one=$(min "$one" "$T")
    run_timed "$name.j0" "$exe" -r -j 0 -o "$scratch/$name.out0" "$dir"
    all=$(min "$all" "$T")
  done
  diff -r "$scratch/$name.out1" "$scratch/$name.out0" >/dev/null ||
    { echo "bench: $name: the outputs of -j 0 differ from those of one job" >&2; exit 2; }
  diff <(sed "s|\.out1/|/|" "$scratch/$name.j1.err") <(sed "s|\.out0/|/|" "$scratch/$name.j0.err") \
    >/dev/null || { echo "bench: $name: standard error of -j 0 differs from one job's" >&2; exit 2; }
  awk -v k="$name" -v a="$one" -v b="$all" -v n="$(nproc)" 'BEGIN {
    printf "  %-6s one job %.3f s, -j 0 (%d CPUs) %.3f s: speed-up %.2f\n", k, a, n, b, a / b }'
  # The goal is checked on the batch folder as it stands.
  [ "$name" = flat ] && speedup=$(awk -v a="$one" -v b="$all" 'BEGIN { print a / b }')
  return 0
}
speedup=""
echo
echo "Parallel jobs: 1,000 scores, -r -o (best of 5 each)"
jobs_speedup flat "$scratch/batch"
jobs_speedup tree "$scratch/tree"

cpus=$(nproc)
echo
echo "CPUs: $cpus"
awk -v cpus="$cpus" -v speedup="$speedup" -f bench/report.awk "$scratch/results.txt" &&
  status=0 || status=1

echo
echo "In-process split of the large score (Google Benchmark):"
"$build/bench/StaveportBench" --benchmark_min_time=0.5 --benchmark_counters_tabular=true \
  "$scratch/large.nwc" "$scratch/large_z.nwc" "$scratch/chords.nwc" 2>&1 | grep -v '^\*\*\*'
exit $status
