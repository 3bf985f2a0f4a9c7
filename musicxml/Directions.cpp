// Directions: the marks of a staff that stand between its notes, each where its object stands.

#include "musicxml/Directions.h"

#include "model/Objects.h"
#include "musicxml/XMLWriter.h"

#include <array>
#include <cstdint>

namespace {

// The dynamics elements of codes 0 to 7; MusicXML has none for the other codes.
constexpr std::array<XMLWriter::Name, 8> kDynamicElements = {"ppp", "pp", "p",  "mp",
                                                             "mf",  "f",  "ff", "fff"};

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

// A mark with a negative position stands above the middle line.
void StartDirection(XMLWriter& w, int8_t btPos) {
    w.StartElement("direction");
    w.Attribute("placement", btPos < 0 ? "above" : "below");
}

// direction/direction-type/words in italics, the form of the tempo and expression words.
void WriteItalicWords(XMLWriter& w, int8_t btPos, const std::string& strWords) {
    StartDirection(w, btPos);
    w.StartElement("direction-type");
    w.StartElement("words");
    w.Attribute("font-style", "italic");
    w.Text(strWords);
    w.EndElement();
    w.EndElement();
    w.EndElement();
}

// Beat units of a tempo by btBase; 6 and above beat in quarters. A unit is nQuarters / nPer
// quarter notes; the tempo in quarters is rounded for the dotted units, cut for the others.
struct BeatUnit {
    const char* szName;
    bool bDotted;
    int nQuarters;
    int nPer;
};
constexpr std::array<BeatUnit, 6> kBeatUnits = {{
    {"eighth", false, 1, 2},
    {"eighth", true, 3, 4},
    {"quarter", false, 1, 1},
    {"quarter", true, 3, 2},
    {"half", false, 2, 1},
    {"half", true, 3, 1},
}};
constexpr size_t kQuarterUnit = 2;

const BeatUnit& BeatUnitOf(const CTempoObj& tempo) {
    return kBeatUnits[tempo.btBase < kBeatUnits.size() ? tempo.btBase : kQuarterUnit];
}

// By nStyle: the mark drawn and the playback attribute that goes with it.
struct FlowForm {
    const char* szSign;  // an empty element, or null for words
    const char* szWords; // the words when there is no sign
    const char* szSoundAttr;
    const char* szSoundValue;
};
constexpr std::array<FlowForm, 10> kFlowForms = {{
    {"coda", nullptr, "coda", "coda"},
    {"segno", nullptr, "segno", "segno"},
    {nullptr, "Fine", "fine", "yes"},
    {nullptr, "To Coda", "tocoda", "coda"},
    {nullptr, "D.C.", "dacapo", "yes"},
    {nullptr, "D.C. al Coda", "dacapo", "yes"},
    {nullptr, "D.C. al Fine", "dacapo", "yes"},
    {nullptr, "D.S.", "dalsegno", "segno"},
    {nullptr, "D.S. al Coda", "dalsegno", "segno"},
    {nullptr, "D.S. al Fine", "dalsegno", "segno"},
}};

// Tempo variance styles 2 to 8; 0 and 1 (breath mark, fermata) belong to the notes.
constexpr int kFirstTempoWord = 2;
constexpr std::array<const char*, 7> kTempoWords = {
    "accelerando", "allargando", "rallentando", "ritardando", "ritenuto", "rubato", "stringendo"};

// Dynamic variances 0 to 2 are words, 3 and 4 accents of the dynamics element.
constexpr std::array<const char*, 3> kDynVarWords = {"cresc.", "decresc.", "dim."};
constexpr std::array<const char*, 2> kDynVarMarks = {"rfz", "sfz"};

// Performance words 0 to 22: the log's names in lower case without the spaces around them, and
// 12 with the accent that the log's name has lost.
constexpr std::array<const char*, 23> kPerformWords = {
    "ad libitum",       "animato",  "cantabile", "con brio", "dolce",       "espressivo",
    "grazioso",         "legato",   "maestoso",  "marcato",  "meno mosso",  "poco a poco",
    "pi\xC3\xB9 mosso", "semplice", "simile",    "solo",     "sostenuto",   "sotto voce",
    "staccato",         "subito",   "tenuto",    "tutti",    "volta subito"};
constexpr int kPerformStyles = static_cast<int>(kPerformWords.size());

const char* PerformWords(int nStyle) {
    return kPerformWords[static_cast<size_t>(nStyle)];
}

} // namespace

int GetQuarterTempo(const CTempoObj& tempo) {
    const BeatUnit& unit = BeatUnitOf(tempo);
    if (unit.bDotted) return MulDivRound(tempo.nTempo, unit.nQuarters, unit.nPer);
    return tempo.nTempo * unit.nQuarters / unit.nPer;
}

// measure/direction: the tempo's text, its metronome mark, and the tempo it plays in quarters.
void WriteTempo(XMLWriter& w, const CTempoObj& tempo) {
    StartDirection(w, tempo.btPos);
    // A text of characters XML cannot carry still asks for its words, empty as they come out.
    if (!tempo.strText.empty()) {
        w.StartElement("direction-type");
        w.TextElement("words", tempo.strText);
        w.EndElement();
    }
    const BeatUnit& unit = BeatUnitOf(tempo);
    w.StartElement("direction-type");
    w.StartElement("metronome");
    w.TextElement("beat-unit", unit.szName);
    if (unit.bDotted) w.EmptyElement("beat-unit-dot");
    w.IntElement("per-minute", tempo.nTempo);
    w.EndElement();
    w.EndElement();
    w.StartElement("sound");
    w.IntAttribute("tempo", GetQuarterTempo(tempo));
    w.EndElement();
    w.EndElement();
}

// measure/direction/direction-type/dynamics
void WriteDynamic(XMLWriter& w, const CDynamicObj& dyn) {
    const int nCode = dyn.btStyle & 0x1F;
    if (nCode >= static_cast<int>(kDynamicElements.size())) return;
    StartDirection(w, dyn.btPos);
    w.StartElement("direction-type");
    w.StartElement("dynamics");
    w.IntAttribute("relative-y", RelativeY(dyn.btPos));
    w.EmptyElement(kDynamicElements[nCode]);
    w.EndElement();
    w.EndElement();
    w.EndElement();
}

// measure/direction/direction-type/pedal: only pedal down (1) and release (0) are marks.
void WritePedal(XMLWriter& w, const CPedalObj& pedal) {
    if (pedal.btStyle > 1) return;
    StartDirection(w, pedal.btPos);
    w.StartElement("direction-type");
    w.StartElement("pedal");
    w.IntAttribute("relative-y", RelativeY(pedal.btPos));
    w.Attribute("type", pedal.btStyle == 1 ? "start" : "stop");
    w.EndElement();
    w.EndElement();
    w.EndElement();
}

// measure/direction/direction-type/words
void WriteText(XMLWriter& w, const CTextObj& text) {
    StartDirection(w, text.btPos);
    w.StartElement("direction-type");
    w.StartElement("words");
    w.IntAttribute("relative-y", RelativeY(text.btPos));
    w.Text(text.strText);
    w.EndElement();
    w.EndElement();
    w.EndElement();
}

// measure/direction: coda, segno and the jumps, each with the playback attribute it stands for.
void WriteFlowDir(XMLWriter& w, const CFlowDirObj& flow) {
    if (flow.nStyle < 0 || static_cast<size_t>(flow.nStyle) >= kFlowForms.size()) return;
    const FlowForm& form = kFlowForms[static_cast<size_t>(flow.nStyle)];
    StartDirection(w, flow.btPos);
    w.StartElement("direction-type");
    if (form.szSign)
        w.EmptyElement(XMLWriter::Name(form.szSign));
    else
        w.TextElement("words", form.szWords);
    w.EndElement();
    w.StartElement("sound");
    w.Attribute(XMLWriter::Name(form.szSoundAttr), form.szSoundValue);
    w.EndElement();
    w.EndElement();
}

// measure/direction/direction-type/words for the tempo words.
void WriteTempVar(XMLWriter& w, const CTempVarObj& var) {
    const int nWord = var.btStyle - kFirstTempoWord;
    if (nWord < 0 || static_cast<size_t>(nWord) >= kTempoWords.size()) return;
    WriteItalicWords(w, var.btPos, kTempoWords[static_cast<size_t>(nWord)]);
}

// measure/direction/direction-type: words or dynamics
void WriteDynVar(XMLWriter& w, const CDynVarObj& var) {
    const size_t nStyle = var.btStyle;
    if (nStyle < kDynVarWords.size()) {
        WriteItalicWords(w, var.btPos, kDynVarWords[nStyle]);
        return;
    }
    const size_t nMark = nStyle - kDynVarWords.size();
    if (nMark >= kDynVarMarks.size()) return;
    StartDirection(w, var.btPos);
    w.StartElement("direction-type");
    w.StartElement("dynamics");
    w.EmptyElement(XMLWriter::Name(kDynVarMarks[nMark]));
    w.EndElement();
    w.EndElement();
    w.EndElement();
}

// measure/direction/direction-type/words
void WritePerform(XMLWriter& w, const CPerformObj& perform) {
    if (perform.btStyle >= kPerformStyles) return;
    WriteItalicWords(w, perform.btPos, PerformWords(perform.btStyle));
}
