// The attributes a staff's objects write where they stand: clef, key and time.

#include "musicxml/Attributes.h"

#include "model/Objects.h"
#include "musicxml/ClefForms.h"
#include "musicxml/PitchState.h"
#include "musicxml/XMLWriter.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>

namespace {

// The symbol attribute by the time signature's nStyle; 0 and other styles write the numbers.
constexpr std::array<const char*, 3> kTimeSymbols = {nullptr, "common", "cut"};

int CountBits(uint8_t bt) {
    int n = 0;
    // Each pass clears the lowest set bit, so the loop runs once per set bit: 0x0B becomes 0x0A,
    // 0x08, then 0, which gives 3.
    for (; bt != 0; bt &= static_cast<uint8_t>(bt - 1)) ++n;
    return n;
}

} // namespace

// measure/attributes/clef
void WriteClef(XMLWriter& w, const CClefObj& clef, PitchState& pitch) {
    const ClefForm& form = ClefFormOf(clef.nClef);
    w.StartElement("attributes");
    w.StartElement("clef");
    w.TextElement("sign", form.szSign);
    w.IntElement("line", form.nLine);
    if (form.nOctaveChange != 0) w.IntElement("clef-octave-change", form.nOctaveChange);
    pitch.SetClef(clef);
    w.EndElement();
    w.EndElement();
}

// measure/attributes/key
void WriteKeySig(XMLWriter& w, const CKeySigObj& key, PitchState& pitch) {
    w.StartElement("attributes");
    w.StartElement("key");
    pitch.SetKey(key);
    // The count of set bits is the number of accidentals, negative for flats: btFlat 0x03 gives
    // -2. Sharps win if both masks are set, and two empty masks give 0.
    w.IntElement("fifths", key.btSharp != 0 ? CountBits(key.btSharp) : -CountBits(key.btFlat));
    w.EndElement();
    w.EndElement();
}

// measure/attributes/time
void WriteTimeSig(XMLWriter& w, const CTimeSigObj& time) {
    w.StartElement("attributes");
    w.StartElement("time");
    // The range test must come before the lookup, since nStyle is the index; style 0 passes it and
    // is stopped by its null entry.
    if (time.nStyle >= 0 && time.nStyle < static_cast<int>(kTimeSymbols.size()) &&
        kTimeSymbols[time.nStyle])
        w.Attribute("symbol", kTimeSymbols[time.nStyle]);
    w.IntElement("beats", time.nBeats);
    // The mask keeps the shift within 0 to 31, where it is defined: exponent 3 gives 8.
    const unsigned nBeatType = 1u << (time.nBeatExp & 0x1F);
    // Only exponent 31 fails this test: 2147483648 does not fit an int, so it goes out as text.
    if (nBeatType <= static_cast<unsigned>(INT_MAX)) {
        w.IntElement("beat-type", static_cast<int>(nBeatType));
    } else {
        char sz[16];
        std::snprintf(sz, sizeof sz, "%u", nBeatType);
        w.TextElement("beat-type", sz);
    }
    w.EndElement();
    w.EndElement();
}
