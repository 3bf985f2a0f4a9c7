#!/usr/bin/env bash
# Installs what is needed, builds the program and converts the bundled demo score
# (examples/MorningSong.nwc and its compressed twin) in the folder demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --build-only
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTAVEPORT_TESTS=OFF >/dev/null
ninja -C build staveport gzipped_docs
mkdir -p demo
cp examples/MorningSong.nwc examples/MorningSong-compressed.nwc demo/
cd demo
../build/staveport --log MorningSong.nwc MorningSong-compressed.nwc
echo
echo "The MusicXML is demo/MorningSong.xml (open it in MuseScore, Finale, Sibelius, Dorico...);"
echo "demo/MorningSong.txt is the log of everything read from the score."
