#!/usr/bin/env bash
# Installs what is needed, builds the program, makes the demo score and converts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build staveport make_demo
mkdir -p demo
./build/make_demo demo/Demo.nwc
./build/staveport --log demo/Demo.nwc
echo "demo/Demo.xml written (log: demo/Demo.txt)"
