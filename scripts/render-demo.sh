#!/usr/bin/env bash
# Renders the converted demo score with MuseScore 3 into examples/MorningSong.png, the picture
# in the README. Installs MuseScore 3 (Debian package musescore3) when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
extra=()
command -v mscore3 >/dev/null || extra+=(musescore3)
bash scripts/install-deps.sh "${extra[@]}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTAVEPORT_TESTS=OFF >/dev/null
ninja -C build staveport >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/MorningSong.nwc "$work/"
./build/staveport "$work/MorningSong.nwc"
# MuseScore numbers the pages of a PNG export: one page gives MorningSong-1.png. -T trims the
# page to the music with a margin of that many pixels.
HOME="$work" QT_QPA_PLATFORM=offscreen mscore3 -T 24 -r 110 -o "$work/MorningSong.png" \
  "$work/MorningSong.xml" >"$work/mscore.log" 2>&1 || { cat "$work/mscore.log"; exit 1; }
cp "$work/MorningSong-1.png" examples/MorningSong.png
echo "examples/MorningSong.png written"
