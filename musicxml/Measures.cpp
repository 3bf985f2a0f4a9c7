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

template <class T> const T& As(const CObj& obj) {
    return static_cast<const T&>(obj);
}

int CountBits(uint8_t bt) {
    int n = 0;
    for (; bt != 0; bt &= static_cast<uint8_t>(bt - 1)) ++n;
    return n;
}

} // namespace

XMLSaver::StaffPass::StaffPass(const CStaff& s, int nDiv, int nFirstMeasure)
    : staff(s), nDivisions(nDiv), nMeasure(nFirstMeasure), lyrics(s.vecSyllables) {}

// part/measure...: the whole staff, one measure per barline-delimited stretch with notes.
void XMLSaver::WriteStaff(XMLWriter& w, const CStaff& staff, int nFirstMeasure) {
    StaffPass pass(staff, ComputeDivisions(staff), nFirstMeasure);
    w.StartElement("measure");
    w.IntAttribute("number", pass.nMeasure);
    // Measure 0 is a pickup, shorter than its time signature and not counted as a bar.
    if (pass.nMeasure == 0) w.Attribute("implicit", "yes");
    w.StartElement("attributes");
    w.IntElement("divisions", pass.nDivisions);
    w.EndElement();

    strEnding.clear();
    nVoice = 0;
    nSlurNumber = 1;
    bSlurOpen = false;
    std::fill(std::begin(abTieAlterSet), std::end(abTieAlterSet), false);
    clock.StartMeasure();
    marks = WaitingMarks();

    const ObjList& objs = staff.vecObjs;
    for (size_t i = 0; i < objs.size(); ++i) {
        const CObj& obj = *objs[i];
        switch (obj.nType) {
        case kObjClef: WriteClef(w, As<CClefObj>(obj)); break;
        case kObjKeySig: WriteKeySig(w, As<CKeySigObj>(obj)); break;
        case kObjBarLine: WriteMeasureChange(w, pass, As<CBarLineObj>(obj), i); break;
        case kObjTimeSig: WriteTimeSig(w, As<CTimeSigObj>(obj)); break;
        case kObjTempo: WriteTempo(w, As<CTempoObj>(obj)); break;
        case kObjDynamic: WriteDynamic(w, As<CDynamicObj>(obj)); break;
        case kObjNote: WriteStaffNote(w, pass, As<CNoteObj>(obj), i); break;
        case kObjRest: WriteStaffRest(w, pass, As<CRestObj>(obj), i); break;
        case kObjNoteCM: WriteStaffChord(w, pass, As<CNoteCMObj>(obj), i); break;
        case kObjPedal: WritePedal(w, As<CPedalObj>(obj)); break;
        case kObjFlowDir: WriteFlowDir(w, As<CFlowDirObj>(obj)); break;
        case kObjTempVar: WriteTempVar(w, As<CTempVarObj>(obj)); break;
        case kObjDynVar: WriteDynVar(w, As<CDynVarObj>(obj)); break;
        case kObjPerform: WritePerform(w, As<CPerformObj>(obj)); break;
        case kObjText: WriteText(w, As<CTextObj>(obj)); break;
        case kObjRestCM: WriteStaffRestChord(w, pass, As<CRestCMObj>(obj), i); break;
        default:
            // Endings are found by the barline look-ahead; instrument changes and controllers
            // are not converted.
            break;
        }
        clock.AdvanceVoice1(GetVoice1Advance(obj, pass.nDivisions, pass.nLayerStart != -1));
    }

    if (pass.nLayerStart != -1) WriteLayer(w, staff, pass.nDivisions, pass.nLayerStart);
    WriteEndingBar(w, staff);
    w.EndElement();
}

// The voice decision is taken once per measure, at its first note, rest or chord.
void XMLSaver::StartMeasureNotes(StaffPass& pass, size_t nIndex) {
    if (pass.bMeasureHasNotes) return;
    pass.nLayerStart = FindLayer(pass.staff, nIndex);
    nVoice = pass.nLayerStart != -1 ? 1 : 0;
    pass.bMeasureHasNotes = true;
    if (pass.nLayerStart != -1) layerPitch = pitch;
}

// The second voice of the measure that ends, the barline, and the next measure.
void XMLSaver::WriteMeasureChange(XMLWriter& w, StaffPass& pass, const CBarLineObj& bar,
                                  size_t nIndex) {
    if (pass.nLayerStart != -1) WriteLayer(w, pass.staff, pass.nDivisions, pass.nLayerStart);
    WriteBarline(w, bar, pass.nMeasure, pass.bMeasureHasNotes, pass.staff.vecObjs, nIndex + 1);
    pass.bMeasureHasNotes = false;
    pass.nLayerStart = -1;
    clock.StartMeasure();
    // A slur that crosses the barline must stop with the number it started with.
    if (!bSlurOpen) nSlurNumber = 1;
}

void XMLSaver::WriteStaffNote(XMLWriter& w, StaffPass& pass, const CNoteObj& note, size_t nIndex) {
    StartMeasureNotes(pass, nIndex);
    if (nVoice == 0 || (nVoice == 1 && IsUpperVoice(note))) {
        marks.bBreathMark = FindBreathMark(pass.staff.vecObjs, nIndex + 1);
        WriteNote(w, note, pass.nDivisions, pass.lyrics, false);
    } else {
        // A lower note of a two-voice measure: written by the second pass.
        TrackNote(note);
    }
}

void XMLSaver::WriteStaffRest(XMLWriter& w, StaffPass& pass, const CRestObj& rest, size_t nIndex) {
    StartMeasureNotes(pass, nIndex);
    WriteRest(w, rest, pass.nDivisions, false);
}

void XMLSaver::WriteStaffChord(XMLWriter& w, StaffPass& pass, const CNoteCMObj& chord,
                               size_t nIndex) {
    StartMeasureNotes(pass, nIndex);
    marks.bBreathMark = FindBreathMark(pass.staff.vecObjs, nIndex + 1);
    WriteChord(w, chord, pass.nDivisions, pass.lyrics);
    // A chord without a note written leaves no breath mark waiting.
    marks.bBreathMark = false;
}

void XMLSaver::WriteStaffRestChord(XMLWriter& w, StaffPass& pass, const CRestCMObj& chord,
                                   size_t nIndex) {
    StartMeasureNotes(pass, nIndex);
    WriteRestChord(w, chord, pass.nDivisions);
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
            // The rest itself is written too, so its value counts with its members'.
            const auto& chord = static_cast<const CRestCMObj&>(*pObj);
            r = Lcm(r, GetDivisionUnit(static_cast<const CRestObj&>(chord)));
            for (const auto& pMember : chord.vecMembers) FoldMember(*pMember);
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

// Three in the time of two: the unit of a triplet value.
template <class T> int TripletUnit(const T& value) {
    const int u = DottedUnit(value);
    if (TripletCode(value) == 0) return u;
    return u % 2 == 0 ? u / 2 * 3 : u * 3;
}
} // namespace

// Every unit is 2^a or 3 * 2^a with a at most 17 (duration code 15, double dot), so units and
// their least common multiples stay far below the 32-bit range.
int XMLSaver::GetDivisionUnit(const CNoteObj& note) {
    return TripletUnit(note);
}

int XMLSaver::GetDivisionUnit(const CRestObj& rest) {
    return TripletUnit(rest);
}

// Computed in 64 bits; a result beyond the 32-bit range (only for arguments no staff can give)
// is clamped to INT_MAX.
int XMLSaver::Lcm(int a, int b) {
    // Most units of a staff divide the multiple found so far.
    if (b != 0 && static_cast<int64_t>(a) % b == 0) return a;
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

const ClefForm& ClefFormOf(const CClefObj& clef) {
    return kClefForms[clef.nClef >= 0 && clef.nClef < 4 ? static_cast<size_t>(clef.nClef) : 4];
}
} // namespace

void XMLSaver::SetClefShift(const CClefObj& clef) {
    const int16_t nShift = ClefFormOf(clef).nShift;
    if (nShift >= 0) pitch.nClefShift = nShift;
}

// measure/attributes/clef
void XMLSaver::WriteClef(XMLWriter& w, const CClefObj& clef) {
    const ClefForm& form = ClefFormOf(clef);
    w.StartElement("attributes");
    w.StartElement("clef");
    w.TextElement("sign", form.szSign);
    w.IntElement("line", form.nLine);
    if (form.nOctaveChange != 0) w.IntElement("clef-octave-change", form.nOctaveChange);
    SetClefShift(clef);
    w.EndElement();
    w.EndElement();
}

// Accidentals met earlier in the measure are forgotten.
void XMLSaver::SetKeyAlterations(const CKeySigObj& key) {
    // With sharps present the flats are ignored.
    const uint8_t btSet = key.btSharp != 0 ? key.btSharp : key.btFlat;
    const int8_t btSign = key.btSharp != 0 ? 1 : -1;
    for (int k = 0; k < 7; ++k) pitch.btKeyAlter[k] = (btSet >> k) & 1 ? btSign : 0;
    pitch.ResetAlterations();
}

// measure/attributes/key
void XMLSaver::WriteKeySig(XMLWriter& w, const CKeySigObj& key) {
    w.StartElement("attributes");
    w.StartElement("key");
    SetKeyAlterations(key);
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
