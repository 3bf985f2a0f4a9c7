#!/usr/bin/env bash
# Peak memory of the scores that come closest to the memory budget, each converted with the log
# under a 1 GiB address-space limit, side by side with a small real score. Writes the scores
# with `make_seeds --floods` into a scratch folder and prints one line per score.
#
#   bash scripts/memory.sh
#
# STAVEPORT_MEMORY_BUILD: build folder (default build-memory).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh time
build=${STAVEPORT_MEMORY_BUILD:-build-memory}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTAVEPORT_TESTS=OFF >/dev/null
ninja -C "$build" staveport make_seeds >/dev/null
exe="$(pwd)/$build/staveport"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$build/make_seeds" --floods "$scratch" >/dev/null
cd "$scratch"
printf '%-14s %10s %8s %8s  %s\n' score bytes 'peak MiB' seconds outcome
for score in song flood-52 flood-256 texts-1000 texts-1100; do
  ( ulimit -v 1048576
    /usr/bin/time -f '%M %e' -o time.out "$exe" -l "$score.nwc" 2> err.out ) || true
  read -r kib seconds < time.out
  printf '%-14s %10d %8.1f %8s  %s\n' "$score" "$(stat -c %s "$score.nwc")" \
    "$(awk -v k="$kib" 'BEGIN { print k / 1024 }')" "$seconds" "$(tr '\n' ' ' < err.out)"
  rm -f "$score.xml" "$score.txt"
done
