// The measure loop of one staff and the attributes it writes: divisions, clef, key and time.

#include "model/NoteBits.h"
#include "model/Staff.h"
#include "musicxml/XMLSaver.h"
#include "musicxml/XMLWriter.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <iterator>

namespace {

// The symbol attribute by the time signature's nStyle; 0 and other styles write the numbers.
constexpr std::array<const char*, 3> kTimeSymbols = {nullptr, "common", "cut"};

int CountBits(uint8_t bt) {
    int n = 0;
    for (; bt != 0; bt &= static_cast<uint8_t>(bt - 1)) ++n;
    return n;
}

} // namespace

// part/measure...: the whole staff, one measure per barline-delimited stretch with notes.
void XMLSaver::WriteStaff(XMLWriter& w, const CStaff& staff, int nFirstMeasure) {
    const ObjList& objs = staff.vecObjs;
    const int nDivisions = ComputeDivisions(staff);
    int nMeasure = nFirstMeasure;

    w.StartElement("measure");
    w.IntAttribute("number", nMeasure);
    w.StartElement("attributes");
    w.IntElement("divisions", nDivisions);
    w.EndElement();

    strEnding.clear();
    LyricCursor lyrics(staff.vecSyllables);
    bool bMeasureHasNotes = false;
    int nLayerStart = -1;
    nVoice = 0;
    nSlurNumber = 1;
    bSlurOpen = false;
    std::fill(std::begin(abTieAlterSet), std::end(abTieAlterSet), false);
    clock.StartMeasure();
    marks = WaitingMarks();

    // The voice decision is taken once per measure, at its first note, rest or chord.
    auto FirstNoteStep = [&](size_t i) {
        if (bMeasureHasNotes) return;
        nLayerStart = FindLayer(staff, i);
        nVoice = nLayerStart != -1 ? 1 : 0;
        bMeasureHasNotes = true;
    };

    for (size_t i = 0; i < objs.size(); ++i) {
        const CObj& obj = *objs[i];
        switch (obj.nType) {
        case kObjClef: WriteClef(w, static_cast<const CClefObj&>(obj)); break;
        case kObjKeySig: WriteKeySig(w, static_cast<const CKeySigObj&>(obj)); break;
        case kObjBarLine:
            if (nLayerStart != -1) WriteLayer(w, staff, nDivisions, nLayerStart);
            WriteBarline(w, static_cast<const CBarLineObj&>(obj), nMeasure, bMeasureHasNotes, objs,
                         i + 1);
            bMeasureHasNotes = false;
            nLayerStart = -1;
            clock.StartMeasure();
            // A slur that crosses the barline must stop with the number it started with.
            if (!bSlurOpen) nSlurNumber = 1;
            break;
        case kObjTimeSig: WriteTimeSig(w, static_cast<const CTimeSigObj&>(obj)); break;
        case kObjTempo: WriteTempo(w, static_cast<const CTempoObj&>(obj)); break;
        case kObjDynamic: WriteDynamic(w, static_cast<const CDynamicObj&>(obj)); break;
        case kObjNote: {
            const auto& note = static_cast<const CNoteObj&>(obj);
            FirstNoteStep(i);
            if (nVoice == 0 || (nVoice == 1 && IsUpperVoice(note))) {
                marks.bBreathMark = FindBreathMark(objs, i + 1);
                WriteNote(w, note, nDivisions, lyrics, false);
            } else {
                // A lower note of a two-voice measure: written by the second pass.
                TrackNote(note);
            }
            break;
        }
        case kObjRest:
            FirstNoteStep(i);
            WriteRest(w, static_cast<const CRestObj&>(obj), nDivisions, false);
            break;
        case kObjNoteCM:
            FirstNoteStep(i);
            marks.bBreathMark = FindBreathMark(objs, i + 1);
            WriteChord(w, static_cast<const CNoteCMObj&>(obj), nDivisions, lyrics);
            // A chord without a note written leaves no breath mark waiting.
            marks.bBreathMark = false;
            break;
        case kObjPedal: WritePedal(w, static_cast<const CPedalObj&>(obj)); break;
        case kObjFlowDir: WriteFlowDir(w, static_cast<const CFlowDirObj&>(obj)); break;
        case kObjTempVar: {
            const auto& var = static_cast<const CTempVarObj&>(obj);
            WaitForFermata(var);
            WriteTempVar(w, var);
            break;
        }
        case kObjDynVar: WriteDynVar(w, static_cast<const CDynVarObj&>(obj)); break;
        case kObjPerform: WritePerform(w, static_cast<const CPerformObj&>(obj)); break;
        case kObjText: WriteText(w, static_cast<const CTextObj&>(obj)); break;
        case kObjRestCM:
            FirstNoteStep(i);
            WriteRestChord(w, static_cast<const CRestCMObj&>(obj), nDivisions);
            break;
        default:
            // Endings are found by the barline look-ahead; instrument changes and controllers
            // are not converted.
            break;
        }
        clock.AdvanceVoice1(GetVoice1Advance(obj, nDivisions, nLayerStart != -1));
    }

    if (nLayerStart != -1) WriteLayer(w, staff, nDivisions, nLayerStart);
    WriteEndingBar(w, staff);
    w.EndElement();
}

int XMLSaver::ComputeDivisions(const CStaff& staff) {
    int r = 1;
    auto Fold = [&r](const CObj& obj) {
        if (obj.nType == kObjNote)
            r = Lcm(r, GetDivisionUnit(static_cast<const CNoteObj&>(obj)));
        else if (obj.nType == kObjRest)
            r = Lcm(r, GetDivisionUnit(static_cast<const CRestObj&>(obj)));
    };
    // A rest chord standing as a member is written as a rest: its value counts like one.
    auto FoldMember = [&](const CObj& obj) {
        if (obj.nType == kObjRestCM)
            r = Lcm(r, GetDivisionUnit(static_cast<const CRestObj&>(obj)));
        else
            Fold(obj);
    };
    for (const auto& pObj : staff.vecObjs) {
        if (pObj->nType == kObjNoteCM) {
            for (const auto& pMember : static_cast<const CNoteCMObj&>(*pObj).vecMembers)
                FoldMember(*pMember);
        } else if (pObj->nType == kObjRestCM) {
            // Only the members count, not the rest itself.
            for (const auto& pMember : static_cast<const CRestCMObj&>(*pObj).vecMembers)
                FoldMember(*pMember);
        } else {
            Fold(*pObj);
        }
    }
    return r;
}

namespace {
// The denominator of a written value with its dots, as a fraction of a whole note.
template <class T> int DottedUnit(const T& value) {
    int u = 1 << DurationCode(value);
    if (HasDoubleDot(value))
        u *= 4;
    else if (HasDot(value))
        u *= 2;
    return u;
}
} // namespace

// Every unit is 2^a or 3 * 2^a with a at most 17 (duration code 15, double dot), so units and
// their least common multiples stay far below the 32-bit range.
int XMLSaver::GetDivisionUnit(const CNoteObj& note) {
    int u = DottedUnit(note);
    if (TripletCode(note) != 0) u = u % 2 == 0 ? u / 2 * 3 : u * 3;
    return u;
}

// Rests ignore their triplet bits.
int XMLSaver::GetDivisionUnit(const CRestObj& rest) {
    return DottedUnit(rest);
}

// Computed in 64 bits; a result beyond the 32-bit range (only for arguments no staff can give)
// is clamped to INT_MAX.
int XMLSaver::Lcm(int a, int b) {
    if (a == b) return a;
    int64_t x = a;
    int64_t y = b;
    while (y != 0) {
        const int64_t t = x % y;
        x = y;
        y = t;
    }
    const int64_t g = x;
    return ClampTime(static_cast<int64_t>(a) / g * b);
}

namespace {
struct ClefForm {
    const char* szSign;
    int nLine;
    int nOctaveChange; // 0: no clef-octave-change element
    int16_t nShift;    // pitch offset; -1 keeps the previous clef's
};
// By nClef; unknown codes take the last row. The offset puts the middle line where the clef
// says: B4 (treble), D3 (bass), C4 (alto), B3 (treble an octave lower).
constexpr std::array<ClefForm, 5> kClefForms = {{
    {"G", 2, 0, 0},
    {"F", 4, 0, 12},
    {"C", 3, 0, 6},
    {"G", 2, -1, 7},
    {"G", 2, 0, -1},
}};
} // namespace

// measure/attributes/clef
void XMLSaver::WriteClef(XMLWriter& w, const CClefObj& clef) {
    const size_t nRow = clef.nClef >= 0 && clef.nClef < 4 ? static_cast<size_t>(clef.nClef) : 4;
    const ClefForm& form = kClefForms[nRow];
    w.StartElement("attributes");
    w.StartElement("clef");
    w.TextElement("sign", form.szSign);
    w.IntElement("line", form.nLine);
    if (form.nOctaveChange != 0) w.IntElement("clef-octave-change", form.nOctaveChange);
    if (form.nShift >= 0) nClefShift = form.nShift;
    w.EndElement();
    w.EndElement();
}

// measure/attributes/key
void XMLSaver::WriteKeySig(XMLWriter& w, const CKeySigObj& key) {
    w.StartElement("attributes");
    w.StartElement("key");
    // With sharps present the flats are ignored.
    const uint8_t btSet = key.btSharp != 0 ? key.btSharp : key.btFlat;
    const int8_t btSign = key.btSharp != 0 ? 1 : -1;
    for (int k = 0; k < 7; ++k) btKeyAlter[k] = (btSet >> k) & 1 ? btSign : 0;
    ResetAlterations();
    w.IntElement("fifths", key.btSharp != 0 ? CountBits(key.btSharp) : -CountBits(key.btFlat));
    w.EndElement();
    w.EndElement();
}

// measure/attributes/time
void XMLSaver::WriteTimeSig(XMLWriter& w, const CTimeSigObj& time) {
    w.StartElement("attributes");
    w.StartElement("time");
    if (time.nStyle >= 0 && time.nStyle < static_cast<int>(kTimeSymbols.size()) &&
        kTimeSymbols[time.nStyle])
        w.Attribute("symbol", kTimeSymbols[time.nStyle]);
    w.IntElement("beats", time.nBeats);
    const unsigned nBeatType = 1u << (time.nBeatExp & 0x1F);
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
