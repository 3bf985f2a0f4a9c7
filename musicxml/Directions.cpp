#include "musicxml/XMLSaver.h"
#include "musicxml/XMLWriter.h"
#include "reader/NameTables.h"

#include <cstdint>

namespace {

// Dynamic codes 0 (ppp) to 7 (fff) have a name, and MusicXML an element of that name.
constexpr int kNamedDynamics = 8;

// a * b / c rounded to the nearest integer, an exact half away from zero (c > 0).
int MulDivRound(int a, int b, int c) {
    const int64_t nProduct = static_cast<int64_t>(a) * b;
    int64_t nQuotient = nProduct / c;
    const int64_t nRemainder = nProduct % c;
    if (2 * (nRemainder < 0 ? -nRemainder : nRemainder) >= c) nQuotient += nProduct < 0 ? -1 : 1;
    return static_cast<int>(nQuotient);
}

// Staff positions count downwards in steps; MusicXML's relative-y goes up in tenths.
int RelativeY(int8_t btPos) {
    return -10 * (btPos + 2);
}

} // namespace

int XMLSaver::GetQuarterTempo(const CTempoObj& tempo) {
    const int nTempo = tempo.nTempo;
    switch (tempo.btBase) {
    case 0: return nTempo / 2;
    case 1: return MulDivRound(nTempo, 3, 4);
    case 2: return nTempo;
    case 3: return MulDivRound(nTempo, 3, 2);
    case 4: return nTempo * 2;
    case 5: return nTempo * 3;
    default: return nTempo;
    }
}

// measure/sound: the tempo alone, without a direction around it.
void XMLSaver::WriteTempo(XMLWriter& w, const CTempoObj& tempo) {
    w.StartElement("sound");
    w.IntAttribute("tempo", GetQuarterTempo(tempo));
    w.EndElement();
}

// measure/direction/direction-type/dynamics
void XMLSaver::WriteDynamic(XMLWriter& w, const CDynamicObj& dyn) {
    const int nCode = dyn.btStyle & 0x1F;
    // Codes without a name have no dynamics element to stand for them.
    if (nCode >= kNamedDynamics) return;
    w.StartElement("direction");
    w.StartElement("direction-type");
    w.StartElement("dynamics");
    w.IntAttribute("relative-y", RelativeY(dyn.btPos));
    w.EmptyElement(XMLWriter::Name(GetDynamicName(nCode)));
    w.EndElement();
    w.EndElement();
    w.EndElement();
}

// measure/direction/direction-type/pedal: only pedal down (1) and release (0) are marks.
void XMLSaver::WritePedal(XMLWriter& w, const CPedalObj& pedal) {
    if (pedal.btStyle > 1) return;
    w.StartElement("direction");
    w.StartElement("direction-type");
    w.StartElement("pedal");
    w.IntAttribute("relative-y", RelativeY(pedal.btPos));
    w.Attribute("type", pedal.btStyle == 1 ? "start" : "stop");
    w.EndElement();
    w.EndElement();
    w.EndElement();
}

// measure/direction/direction-type/words
void XMLSaver::WriteText(XMLWriter& w, const CTextObj& text) {
    w.StartElement("direction");
    w.StartElement("direction-type");
    w.StartElement("words");
    w.IntAttribute("relative-y", RelativeY(text.btPos));
    w.Text(text.strText);
    w.EndElement();
    w.EndElement();
    w.EndElement();
}
