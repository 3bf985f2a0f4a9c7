#!/usr/bin/env bash
# Builds the fuzzers with clang, writes the seed corpus and fuzzes for a bounded time in all: two
# thirds of it the whole conversion, a third raw zlib streams behind the container header (seeded
# with fuzz/inflate-corpus).
# Usage: scripts/fuzz.sh [SECONDS]   (default 120; run scripts/install-deps.sh first)
# Environment: STAVEPORT_FUZZ_BUILD build folder (default build-fuzz in the work tree),
#              STAVEPORT_FUZZ_CORPUS a corpus folder kept across runs (default: a scratch one),
#              STAVEPORT_FUZZ_INFLATE_CORPUS the same for the zlib streams,
#              STAVEPORT_FUZZ_JOBS parallel fuzzing processes (default 1).
# Exits non-zero when the fuzzer found a crash; the crashing input is kept and its path printed.
set -euo pipefail
seconds="${1:-120}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${STAVEPORT_FUZZ_BUILD:-$root/build-fuzz}"
jobs="${STAVEPORT_FUZZ_JOBS:-1}"

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ not found; run scripts/install-deps.sh first" >&2
  exit 2
fi
CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 \
  -DCMAKE_CXX_COMPILER=clang++ -DSTAVEPORT_FUZZ=ON >/dev/null
ninja -C "$build" convert_fuzzer inflate_fuzzer make_seeds

work="$(mktemp -d "${TMPDIR:-/tmp}/svpfuzz-run.XXXXXX")"
keep=0
trap '[ "$keep" = 1 ] || rm -rf "$work"' EXIT
corpus="${STAVEPORT_FUZZ_CORPUS:-$work/corpus}"
inflate_corpus="${STAVEPORT_FUZZ_INFLATE_CORPUS:-$work/inflate-corpus}"
mkdir -p "$corpus" "$inflate_corpus" "$work/seeds" "$work/tmp"
"$build/make_seeds" "$work/seeds" >/dev/null

# The fuzzer's scratch files and the program's temporary files stay inside the scratch folder.
args=(-timeout=10 -rss_limit_mb=2048 -close_fd_mask=2 -print_final_stats=1
      -artifact_prefix="$work/")
[ "$jobs" -gt 1 ] && args+=(-fork="$jobs")
status=0
inflate_seconds=$((seconds / 3))
# fuzz NAME SECONDS ARGS...: one fuzzer's run; its progress lines go to a log, whose last lines
# (the final statistics) are shown.
fuzz() {
  local name=$1 time=$2
  shift 2
  (cd "$work" && TMPDIR="$work/tmp" "$build/fuzz/$name" "${args[@]}" -max_total_time="$time" "$@") \
    >"$work/$name.log" 2>&1 || status=$?
  tail -n 15 "$work/$name.log"
}
fuzz convert_fuzzer $((seconds - inflate_seconds)) -max_len=4096 -dict="$root/fuzz/nwc.dict" \
  "$corpus" "$work/seeds"
[ "$status" -ne 0 ] || fuzz inflate_fuzzer "$inflate_seconds" -max_len=4096 "$inflate_corpus" \
  "$root/fuzz/inflate-corpus"

crashes=$(find "$work" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' \
  -o -name 'oom-*' -o -name 'leak-*' \) | sort)
if [ "$status" -ne 0 ] || [ -n "$crashes" ]; then
  echo "fuzz.sh: the fuzzer found a problem (status $status); inputs kept in $work:" >&2
  [ -n "$crashes" ] && echo "$crashes" >&2
  keep=1
  exit 1
fi
echo "fuzz.sh: no crash in ${seconds}s; corpus: $(ls "$corpus" | wc -l) inputs," \
  "$(ls "$inflate_corpus" | wc -l) zlib streams"
