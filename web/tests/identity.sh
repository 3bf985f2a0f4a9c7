#!/usr/bin/env bash
# The WebAssembly build against the native program: both convert the same scores in copies of
# one folder, with the same command lines, and must write the same files (MusicXML and logs),
# the same bytes on standard error and the same exit status. The scores: the demo and its
# compressed twin, the fuzzer's seed scores, the hostile scores of fuzz/regressions, the
# benchmark's 1,000 generated small scores (all seven file versions, plain and compressed),
# damaged copies of the seeds and demo, and names that must be shown escaped. Every MusicXML file
# written is validated against the MusicXML 1.0 DTD.
# Usage: web/tests/identity.sh NATIVE_PROGRAM   (after scripts/web.sh)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
native=$(realpath "$1")
node_entry=$root/web/staveport.mjs

# The benchmark's score writer, in the folder and configuration of scripts/bench.sh.
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -g -DNDEBUG" -DSTAVEPORT_BENCH=ON -DSTAVEPORT_TESTS=OFF >/dev/null
ninja -C build-bench bench/make_bench_scores make_seeds >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/staveport-identity.XXXXXX")
trap 'rm -rf "$work"' EXIT
scores=$work/scores
mkdir -p "$scores" "$work/gen"
cp examples/*.nwc fuzz/regressions/*.nwc "$scores/"
./build-bench/make_seeds "$scores" >/dev/null
./build-bench/bench/make_bench_scores "$work/gen" >/dev/null
cp "$work/gen"/batch/*.nwc "$scores/"
node web/tests/damaged-scores.mjs "$scores/damaged" examples/*.nwc "$work/gen"/batch/s000*.nwc \
  $(ls "$scores"/song-*.nwc) >/dev/null
mv "$scores"/damaged/*.nwc "$scores/"
rmdir "$scores/damaged"
# Names shown escaped in messages, and inputs that are no score file.
cp examples/MorningSong.nwc "$scores/$(printf 'tab\there ü.nwc')"
cp examples/MorningSong.nwc "$scores/back\\slash.NWC"
mkdir "$scores/folder.nwc"
mkfifo "$scores/pipe.nwc"
echo "not a score" >"$scores/readme.txt"

status=0
# compare NAME ARGS...: runs both programs in copies of the score folder with the same
# arguments (file names relative to the folder) and compares what they did.
compare() {
  local name=$1
  shift
  local a=$work/$name.native b=$work/$name.wasm sa sb
  rm -rf "$a" "$b"
  cp -a "$scores" "$a"
  cp -a "$scores" "$b"
  sa=0
  sb=0
  (cd "$a" && LC_ALL=C "$native" "$@" 2>"$work/$name.native.err") || sa=$?
  (cd "$b" && LC_ALL=C node "$node_entry" "$@" 2>"$work/$name.wasm.err") || sb=$?
  local saved
  saved=$(grep -c 'conversion saved' "$work/$name.native.err" || true)
  if [ "$sa" != "$sb" ]; then
    echo "identity $name: exit status $sa (native) and $sb (WebAssembly)"
    status=1
  fi
  if ! cmp -s "$work/$name.native.err" "$work/$name.wasm.err"; then
    echo "identity $name: standard error differs:"
    diff "$work/$name.native.err" "$work/$name.wasm.err" | head -n 20 || true
    status=1
  fi
  # diff would wait on the FIFO.
  rm -f "$a/pipe.nwc" "$b/pipe.nwc"
  if ! diff -r --no-dereference "$a" "$b" >"$work/$name.diff" 2>&1; then
    echo "identity $name: the files differ:"
    head -n 20 "$work/$name.diff"
    status=1
  fi
  echo "identity $name: $# arguments, $saved saved"
}

cd "$scores"
mapfile -t all < <(ls)
cd "$root"
compare all --log --notes "${all[@]}"
compare plain --strict "${all[@]}"
mapfile -t some < <(cd "$scores" && ls MorningSong*.nwc song-*.nwc)
compare cyrillic --charset cp1251 --log "${some[@]}"
compare greek --charset=cp1253 --notes "${some[@]}"
# Every character set the README names, on the scores whose texts are 8-bit and two-byte codes;
# not the Hebrew and Vietnamese code pages, whose converters in the command line's C library hold
# a letter back for a combining mark, which the module's tables do not (README, "In a web
# browser").
mapfile -t texts < <(cd "$scores" && ls ./*-texts-*.nwc)
for charset in ms-ansi ms-ee windows-1251 ms-greek ms-turk ms-arab winbaltrim \
  cp874 cp932 windows-31j ms949 uhc cp936 gbk cp950 big5 windows-950 utf-8 iso-8859-2 koi8-r \
  tis-620 shift_jis euc-kr gb2312; do
  compare "charset-$charset" --charset "$charset" --log "${texts[@]}"
done
compare unknown-charset --charset win1252 "${some[@]}"
compare missing --strict MorningSong.nwc missing.nwc ./-dash.nwc

# Every MusicXML document written, valid against the DTD (the other runs wrote the same
# documents, or ones of the same scores in other character sets). Not those of scores without a
# staff (the seed without staves, damaged scores whose staff count was cleared): such a document
# has no part, which the DTD does not allow, from either build alike.
if ! grep -lZ --include='*.xml' -r '<score-part ' "$work"/*.wasm |
  XML_CATALOG_FILES="$root/tests/dtd/catalog.xml" xargs -0 -n 200 xmllint --nonet --noout --valid \
    >"$work/xmllint.out" 2>&1; then
  echo "identity: not valid MusicXML 1.0:"
  head -n 20 "$work/xmllint.out"
  status=1
fi
if [ $status = 0 ]; then
  echo "identity: the WebAssembly build wrote the same files and lines as the native program"
fi
exit $status
