// Barline elements: bar style, fermata, volta ending and repeat, as the plan gives each side.

#include "musicxml/Barlines.h"

#include "musicxml/Marks.h"
#include "musicxml/MeasurePlan.h"
#include "musicxml/XMLWriter.h"

#include <array>

namespace {

// By BarStyle.
constexpr std::array<const char*, 5> kBarStyleNames = {nullptr, "light-heavy", "light-light",
                                                       "heavy-light", "none"};

// The ending numbers of bits 0 to 7 as "1, 2".
void FormatEndingNumbers(uint8_t btNumbers, char (&sz)[32]) {
    // Bit k stands for ending k + 1, so 0x05 gives "1, 3" and 0 gives an empty text. All eight
    // bits take 22 characters and the terminator, which fits the buffer.
    char* d = sz;
    for (int k = 0; k < 8; ++k) {
        if (!((btNumbers >> k) & 1)) continue;
        if (d != sz) {
            *d++ = ',';
            *d++ = ' ';
        }
        *d++ = static_cast<char>('1' + k);
    }
    *d = '\0';
}

// barline/ending
void WriteEnding(XMLWriter& w, BarEnding ending, uint8_t btNumbers) {
    char szNumbers[32];
    FormatEndingNumbers(btNumbers, szNumbers);
    w.StartElement("ending");
    // Everything but kStart is written as a stop, so the caller must filter out kNone first.
    w.Attribute("type", ending == BarEnding::kStart ? "start" : "stop");
    w.Attribute("number", szNumbers);
    w.EndElement();
}

// barline/repeat
void WriteRepeat(XMLWriter& w, BarRepeat repeat, int nTimes) {
    w.StartElement("repeat");
    w.Attribute("direction", repeat == BarRepeat::kForward ? "forward" : "backward");
    // A negative count means no times attribute; 0 is still written.
    if (nTimes >= 0) w.IntAttribute("times", nTimes);
    w.EndElement();
}

} // namespace

// measure/barline
void WriteBarlineSide(XMLWriter& w, const BarlineSide& side, const char* szLocation) {
    if (side.IsEmpty()) return;
    w.StartElement("barline");
    w.Attribute("location", szLocation);
    // A style with a null name gets no bar-style element. The enum value is the index, so a new
    // style needs its entry at the same place in the table.
    if (const char* szStyle = kBarStyleNames[static_cast<size_t>(side.style)])
        w.TextElement("bar-style", szStyle);
    // MusicXML fixes the order of a barline's children: bar-style, fermata, ending, repeat. Keep
    // these calls in that order.
    if (side.fermata != FermataMark::kNone) WriteFermata(w, side.fermata);
    if (side.ending != BarEnding::kNone) WriteEnding(w, side.ending, side.btEndingNumbers);
    if (side.repeat != BarRepeat::kNone) WriteRepeat(w, side.repeat, side.nRepeatTimes);
    w.EndElement();
}
