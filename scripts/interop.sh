#!/usr/bin/env bash
# Interoperability check: converts the demo score and the sample scores of the fuzzer's seed set,
# adds the busy two-staff document of the writer's smoke test, the ensemble scores (choir, string
# quartet), the piano song and hymn of the writer's tests and the pieces whose bars must be as long
# as their time signatures (a 3/4 choir with bar rests, a 6/8 song with triplets that start with
# rests, pieces ending with a barline, a double bar before a key change, a trumpet part's marks, a
# hymn with a pickup, a choir on two staves in split chords, a march with endings and a trio, a
# hymn with melismas in three verses, a piano piece whose right hand has two voices), loads each MusicXML document in verovio (the npm package
# pinned in tools/verovio) and in MuseScore 3 (Debian's musescore3, which writes it back as
# MusicXML and in its own format), and compares the notes, rests, measures, pitches, drawn marks,
# fermatas, breath marks, system breaks and ending brackets each finds with those we wrote; in
# MuseScore no measure may be shorter or longer than its time signature, other than a pickup.
# The pieces whose bars must be full also go through LilyPond (Debian's lilypond: musicxml2ly,
# then lilypond without a page), which must fail none of the bar checks musicxml2ly writes at
# every barline. Exits non-zero on a load error, an error in verovio's or LilyPond's log or any
# difference.
set -euo pipefail
cd "$(dirname "$0")/.."

# Node.js and npm from Debian only when there are none: a Node.js from elsewhere brings its own npm.
missing=()
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
command -v mscore3 >/dev/null || missing+=(musescore3)
command -v musicxml2ly >/dev/null || missing+=(lilypond)
bash scripts/install-deps.sh "${missing[@]}"

# The same folder and configuration as scripts/test.sh, so a CI run builds only once.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTAVEPORT_TESTS=ON >/dev/null
ninja -C build staveport make_seeds StaffWriterSmokeTest EnsembleScoresTest ChordVoiceTest \
  FermataBreathTest MeasureLengthScoresTest

(cd tools/verovio && npm ci --no-audit --no-fund --loglevel=error)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/MorningSong.nwc examples/MorningSong-compressed.nwc "$work/"
./build/make_seeds "$work" >/dev/null
# The damaged score and the text flood are seeds for the robustness sweeps, not music to compare.
rm -f "$work"/*-damaged.nwc "$work"/text-flood*.nwc
# One line per input on standard error; a failed conversion shows as a missing document below.
./build/staveport "$work"/*.nwc 2>"$work/convert.txt" || true
xml=()
for nwc in "$work"/*.nwc; do
  xml+=("${nwc%.nwc}.xml")
done
STAVEPORT_KEEP_XML="$work" ./build/StaffWriterSmokeTest --gtest_filter='*BusyStaff*' >/dev/null
xml+=("$work/busy-staff.xml")
# A choir with a tenor clef and a string quartet with a viola, with their marks.
STAVEPORT_KEEP_XML="$work" ./build/EnsembleScoresTest >/dev/null
xml+=("$work/evening-hymn.xml" "$work/quartet.xml")
# A piano song with two lower notes in its split chords, a hymn with fermatas and breath marks.
STAVEPORT_KEEP_XML="$work" ./build/ChordVoiceTest --gtest_filter='*PianoSong*' >/dev/null
STAVEPORT_KEEP_XML="$work" ./build/FermataBreathTest --gtest_filter='*Hymn*' >/dev/null
xml+=("$work/piano-song.xml" "$work/hymn-marks.xml")
# Pieces whose every bar is as long as its time signature, a pickup excepted.
STAVEPORT_KEEP_XML="$work" ./build/MeasureLengthScoresTest >/dev/null
full=("$work"/choir-three-four.xml "$work"/song-six-eight.xml "$work"/ends-with-*.xml
  "$work"/double-bar-key-change.xml "$work"/trumpet-marks.xml "$work"/hymn-pickup.xml
  "$work"/choir-two-staves.xml "$work"/march-endings.xml "$work"/hymn-melismas.xml
  "$work"/piano-voices.xml)
status=0
node tools/verovio/check.js "${xml[@]}" "${full[@]}" || status=1
node tools/verovio/musescore-check.js "${xml[@]}" --full-bars "${full[@]}" || status=1
mkdir "$work/ly"
passed=0
failed=0
for f in "${full[@]}"; do
  base="$work/ly/$(basename "${f%.xml}")"
  if musicxml2ly -o "$base.ly" "$f" >"$base.log" 2>&1 &&
    lilypond -dno-print-pages -o "$base" "$base.ly" >>"$base.log" 2>&1 &&
    ! grep -qiE 'barcheck failed|error' "$base.log"; then
    passed=$((passed + 1))
    echo "OK   $(basename "$f")"
  else
    failed=$((failed + 1))
    echo "FAIL $(basename "$f")"
    grep -iE 'barcheck failed|error' "$base.log" | sed 's/^/  /' || true
  fi
done
echo "lilypond: $passed passed, $failed failed"
[ "$failed" -eq 0 ] || status=1
if [ "$status" -ne 0 ]; then
  echo "conversion messages:"
  sed 's/^/  /' "$work/convert.txt"
  exit 1
fi
