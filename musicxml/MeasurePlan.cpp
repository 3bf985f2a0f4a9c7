// The measure plan of a staff: one walk over its objects, and for each measure one more over its
// own objects once its voices are known.

#include "musicxml/MeasurePlan.h"

#include "model/Objects.h"
#include "model/Staff.h"
#include "musicxml/BarRests.h"
#include "musicxml/Durations.h"
#include "musicxml/LyricCursor.h"
#include "musicxml/NoteValue.h"

#include <algorithm>
#include <array>
#include <climits>

namespace {

// Barline style codes (bits 0 to 6 of btStyle; bit 7 forces a system break).
enum : int {
    kBarDouble = 1,
    kBarSectionOpen = 2,
    kBarSectionClose = 3,
    kBarLocalRepeatOpen = 4,
    kBarLocalRepeatClose = 5,
    kBarMasterRepeatOpen = 6,
    kBarMasterRepeatClose = 7,
};

// Tempo variance codes that become marks (the others are words).
enum : int {
    kTempVarBreathMark = 0,
    kTempVarFermata = 1,
};

// The closing barline by the staff's btEndingBar; code 2 and codes beyond the table add no style
// of their own.
struct EndingBarForm {
    BarStyle style;
    bool bRepeat; // a backward repeat
};
constexpr std::array<EndingBarForm, 5> kEndingBars = {{
    {BarStyle::kLightHeavy, false},
    {BarStyle::kLightHeavy, true},
    {BarStyle::kOmitted, false},
    {BarStyle::kLightLight, false},
    {BarStyle::kNone, false},
}};

// Stops the open ending, if any, on the side.
void StopEnding(BarlineSide& side, uint8_t& btOpenEnding) {
    if (btOpenEnding == 0) return;
    side.ending = BarEnding::kStop;
    side.btEndingNumbers = btOpenEnding;
    btOpenEnding = 0;
}

// The right side of the measure a barline ends. An open ending stops at a repeat close and, when
// the barline closes a measure (bClosing), at every other bar that marks off a section: a double
// bar, a section open or close, a repeat open. A single bar leaves it open.
BarlineSide RightSideOf(const CBarLineObj& bar, uint8_t& btOpenEnding, bool bClosing) {
    BarlineSide side;
    const int s = bar.btStyle & 0x7F;
    const bool bRepeatClose = s == kBarLocalRepeatClose || s == kBarMasterRepeatClose;
    // A double bar ends its measure, before whatever the next one starts with (a new key).
    if (s == kBarDouble) side.style = BarStyle::kLightLight;
    if (s == kBarSectionClose || bRepeatClose) side.style = BarStyle::kLightHeavy;
    if (bRepeatClose ||
        (bClosing && (s == kBarDouble || s == kBarSectionOpen || s == kBarSectionClose ||
                      s == kBarLocalRepeatOpen || s == kBarMasterRepeatOpen)))
        StopEnding(side, btOpenEnding);
    if (!bRepeatClose) return side;
    side.repeat = BarRepeat::kBackward;
    // Twice is what a repeat means without a count.
    if (s == kBarLocalRepeatClose && bar.btRepeatCount != 2) side.nRepeatTimes = bar.btRepeatCount;
    return side;
}

// The left side of the measure after a barline, before an ending object adds its start.
BarlineSide LeftSideOf(const CBarLineObj& bar) {
    BarlineSide side;
    const int s = bar.btStyle & 0x7F;
    const bool bRepeatOpen = s == kBarLocalRepeatOpen || s == kBarMasterRepeatOpen;
    if (s == kBarSectionOpen || bRepeatOpen) side.style = BarStyle::kHeavyLight;
    if (bRepeatOpen) side.repeat = BarRepeat::kForward;
    return side;
}

// The staff's closing barline, which also stops an ending left open. The score's own section close
// or repeat close after the last note (pLast), if any, gives it its style and repeat.
BarlineSide EndingBarSideOf(const CStaff& staff, const CBarLineObj* pLast, uint8_t& btOpenEnding) {
    BarlineSide side;
    if (pLast) {
        side = RightSideOf(*pLast, btOpenEnding, false);
    } else {
        const EndingBarForm form = staff.btEndingBar < kEndingBars.size()
                                       ? kEndingBars[staff.btEndingBar]
                                       : EndingBarForm{BarStyle::kOmitted, false};
        side.style = form.style;
        if (form.bRepeat) side.repeat = BarRepeat::kBackward;
    }
    StopEnding(side, btOpenEnding);
    return side;
}

// Whether an object writes anything in voice 1 (or the only voice), where a waiting fermata
// lands. A split chord always has an upper note; a rest chord always writes its upper part.
bool WritesInVoice1(const CObj& obj, bool bTwoVoices) {
    if (obj.nType == kObjNote)
        return !bTwoVoices || IsUpperVoice(static_cast<const CNoteObj&>(obj));
    if (obj.nType == kObjNoteCM) {
        const ObjList& members = static_cast<const CNoteCMObj&>(obj).vecMembers;
        if (bTwoVoices && IsLowerChord(members)) return false;
        for (const auto& pMember : members)
            if (pMember->nType == kObjNote || pMember->nType == kObjRest ||
                pMember->nType == kObjRestCM)
                return true;
        return false;
    }
    return obj.nType == kObjRest || obj.nType == kObjRestCM;
}

// How far the first note of a list moves its voice; bLowerOnly: the first lower note only.
int FirstNoteAdvance(const ObjList& members, bool bLowerOnly, int nDivisions) {
    for (const auto& pMember : members) {
        if (pMember->nType != kObjNote) continue;
        const auto& note = static_cast<const CNoteObj&>(*pMember);
        if (bLowerOnly && IsUpperVoice(note)) continue;
        return GetTimeAdvance(GetNoteValue(note), nDivisions);
    }
    return 0;
}

// The lower part of a rest chord that stands for two voices: the notes when the rest is upper
// (mix 2), the rest when the notes are (mix 1).
int RestChordLowerLength(const CRestCMObj& chord, int nMix, int nDivisions) {
    return nMix == 2 ? FirstNoteAdvance(chord.vecMembers, false, nDivisions)
                     : GetDuration(GetNoteValue(chord), nDivisions);
}

// The note of an object that takes the syllable, when it takes one, in voice 1 (or the only
// voice): a single note, or the first note a chord writes there; none for rests, rest chords and
// what voice 2 has alone.
const CNoteObj* SyllableNoteOf(const CObj& obj, int nMix, bool bTwoVoices) {
    if (obj.nType == kObjNote) {
        const auto& note = static_cast<const CNoteObj&>(obj);
        return !bTwoVoices || IsUpperVoice(note) ? &note : nullptr;
    }
    if (obj.nType != kObjNoteCM) return nullptr;
    const ObjList& members = static_cast<const CNoteCMObj&>(obj).vecMembers;
    if (bTwoVoices && IsLowerChord(members)) return nullptr;
    for (const auto& pMember : members) {
        if (pMember->nType != kObjNote) continue;
        const auto& note = static_cast<const CNoteObj&>(*pMember);
        if (!bTwoVoices || nMix != 3 || IsUpperVoice(note)) return &note;
    }
    return nullptr;
}

FermataMark FermataOf(const CTempVarObj& var) {
    // From the middle line down the fermata is drawn upside down, under the staff.
    return var.btPos >= 0 ? FermataMark::kInverted : FermataMark::kUpright;
}

} // namespace

class MeasurePlan::Builder {
public:
    Builder(MeasurePlan& plan, const CStaff& staff, int nDivisions, int nFirstMeasure,
            const PitchStart& pitch, const std::vector<BarRest>& barRests)
        : m_plan(plan), m_staff(staff), m_objs(staff.vecObjs), m_nDivisions(nDivisions),
          m_pitch(pitch), m_barRests(barRests) {
        m_pCur = &m_plan.m_vecMeasures.emplace_back();
        m_pCur->nNumber = nFirstMeasure;
        m_pCur->voice1Pitch = pitch;
        for (size_t i = m_objs.size(); i > 0 && m_nValuesEnd == 0; --i) {
            if (IsNoteRestOrChord(m_objs[i - 1]->nType)) m_nValuesEnd = i;
        }
    }

    void Run();

private:
    void MeetNotes(size_t i);
    void MeetBarline(const CBarLineObj& bar, size_t i);
    void MeetEnding(const CEndingObj& ending);
    void CloseMeasure(size_t nEnd, bool bByBarline, const BarlineSide& right);
    // Times and landing marks of the measure's objects, now that its voices are known.
    void PlaceObjects();
    void PlaceVoice2(size_t j, const CObj& obj, int nMix, int nVoice1, int nAdvance);
    void AddVoice2(size_t j, int nLength);
    void FollowMelisma(size_t j, const CObj& obj, int nMix, bool bTwoVoices);

    MeasurePlan& m_plan;
    const CStaff& m_staff;
    const ObjList& m_objs;
    const int m_nDivisions;
    PitchStart m_pitch;
    // The measure being planned, the last of the plan's.
    PlannedMeasure* m_pCur = nullptr;
    bool m_bHasNotes = false;
    // From the first note, rest or chord to the next barline or ending object, a split chord
    // makes the measure two-voice.
    bool m_bSearchingSplit = false;
    // The note or chord that a breath mark met now would follow.
    size_t m_nBreathNote = SIZE_MAX;
    // The object whose note took the latest syllable of voice 1, while no note after it has
    // taken another or a rest has come.
    size_t m_nSyllableNote = SIZE_MAX;
    uint8_t m_btOpenEnding = 0;
    // The left side that an ending object met now would start; only the first after a barline
    // counts, and none before the first barline.
    BarlineSide* m_pEndingSide = nullptr;
    // Where the ending still open stops when that ending object starts the next one: the right
    // side of the measure last closed.
    BarlineSide* m_pEndingStop = nullptr;
    // Where voice 2 stands, and where it has to be before its next note: behind what voice 1
    // holds alone.
    int m_nVoice2At = 0;
    int m_nVoice2Target = 0;
    // Whole rests alone in their bars, and the next one not yet placed.
    const std::vector<BarRest>& m_barRests;
    size_t m_nNextBarRest = 0;
    // One past the last note, rest or chord: the barlines from here on end no measure.
    size_t m_nValuesEnd = 0;
    // The first section close or repeat close among them, for the closing barline.
    const CBarLineObj* m_pClosingBar = nullptr;
};

void MeasurePlan::Build(const CStaff& staff, int nDivisions, int nFirstMeasure,
                        const PitchStart& pitch) {
    Build(staff, nDivisions, nFirstMeasure, pitch, FindBarRests(staff.vecObjs));
}

void MeasurePlan::Build(const CStaff& staff, int nDivisions, int nFirstMeasure,
                        const PitchStart& pitch, const std::vector<BarRest>& barRests) {
    m_nDivisions = nDivisions;
    m_vecMeasures.clear();
    m_vecObjects.clear();
    m_vecObjects.resize(staff.vecObjs.size());
    m_vecVoice2.clear();
    m_vecInner.clear();
    Builder(*this, staff, nDivisions, nFirstMeasure, pitch, barRests).Run();
}

void MeasurePlan::Builder::Run() {
    for (size_t i = 0; i < m_objs.size(); ++i) {
        const CObj& obj = *m_objs[i];
        switch (obj.nType) {
        case kObjClef:
            m_pitch.nClefShift = ClefShiftOf(static_cast<const CClefObj&>(obj), m_pitch.nClefShift);
            break;
        case kObjKeySig:
            GetKeyAlterations(static_cast<const CKeySigObj&>(obj), m_pitch.btKeyAlter);
            break;
        case kObjBarLine: MeetBarline(static_cast<const CBarLineObj&>(obj), i); break;
        case kObjEnding: MeetEnding(static_cast<const CEndingObj&>(obj)); break;
        case kObjNote:
            MeetNotes(i);
            m_nBreathNote = i;
            break;
        case kObjRest:
            MeetNotes(i);
            m_nBreathNote = SIZE_MAX;
            break;
        case kObjNoteCM:
        case kObjRestCM: {
            const ObjList& members = obj.nType == kObjNoteCM
                                         ? static_cast<const CNoteCMObj&>(obj).vecMembers
                                         : static_cast<const CRestCMObj&>(obj).vecMembers;
            const int nMix = GetVoiceMix(members);
            m_plan.m_vecObjects[i].btVoiceMix = static_cast<uint8_t>(nMix);
            MeetNotes(i);
            // A split chord, or a rest chord whose rest and notes lie in different voices.
            const bool bSplit = nMix == 3 || (obj.nType == kObjRestCM && nMix != 0);
            if (m_bSearchingSplit && bSplit) m_pCur->bTwoVoices = true;
            m_nBreathNote = obj.nType == kObjNoteCM ? i : SIZE_MAX;
            break;
        }
        case kObjTempVar:
            if (static_cast<const CTempVarObj&>(obj).btStyle == kTempVarBreathMark &&
                m_nBreathNote != SIZE_MAX)
                m_plan.m_vecObjects[m_nBreathNote].btMarks |= kMarkBreath;
            break;
        case kObjInstrument:
        case kObjTimeSig:
        case kObjTempo:
        case kObjDynamic:
        case kObjPedal:
        case kObjFlowDir:
        case kObjMPC:
        case kObjDynVar:
        case kObjPerform:
        case kObjText: break;
        }
    }
    CloseMeasure(m_objs.size(), false, EndingBarSideOf(m_staff, m_pClosingBar, m_btOpenEnding));
}

// The voice decision is taken once per measure, at its first note, rest or chord.
void MeasurePlan::Builder::MeetNotes(size_t i) {
    if (m_bHasNotes) return;
    m_bHasNotes = true;
    m_pCur->nFirstNote = i;
    m_pCur->voice2Pitch = m_pitch;
    m_bSearchingSplit = true;
}

// A barline before any note of its measure opens no empty measure.
void MeasurePlan::Builder::MeetBarline(const CBarLineObj& bar, size_t i) {
    if (i >= m_nValuesEnd) {
        // Nothing sounds after it: it writes nothing and starts no ending; the measure stays
        // open for the staff's closing barline, which takes its style.
        const int s = bar.btStyle & 0x7F;
        if (!m_pClosingBar &&
            (s == kBarSectionClose || s == kBarLocalRepeatClose || s == kBarMasterRepeatClose))
            m_pClosingBar = &bar;
        m_plan.m_vecInner.push_back({i, BarlineSide(), false, BarlineSide()});
        m_pEndingSide = nullptr;
        m_nBreathNote = SIZE_MAX;
        return;
    }
    const BarlineSide right = RightSideOf(bar, m_btOpenEnding, m_bHasNotes);
    const bool bSystemBreak = (bar.btStyle & 0x80) != 0;
    m_nBreathNote = SIZE_MAX;
    if (!m_bHasNotes) {
        InnerBarline inner{i, right, bSystemBreak, LeftSideOf(bar)};
        if ((bar.btStyle & 0x7F) == kBarDouble) {
            // A right side here would be drawn at the end of this measure, a bar late: the
            // double bar closes the measure before it, or opens the staff on the left.
            inner.right.style = BarStyle::kOmitted;
            if (m_plan.m_vecMeasures.size() > 1) {
                BarlineSide& before = m_plan.m_vecMeasures[m_plan.m_vecMeasures.size() - 2].right;
                if (before.style == BarStyle::kOmitted) before.style = BarStyle::kLightLight;
            } else {
                inner.left.style = BarStyle::kLightLight;
            }
        }
        m_plan.m_vecInner.push_back(inner);
        m_pEndingSide = &m_plan.m_vecInner.back().left;
        m_pEndingStop = m_plan.m_vecMeasures.size() > 1
                            ? &m_plan.m_vecMeasures[m_plan.m_vecMeasures.size() - 2].right
                            : &m_plan.m_vecInner.back().right;
        return;
    }
    const int nNumber = m_pCur->nNumber;
    CloseMeasure(i, true, right);
    m_pCur = &m_plan.m_vecMeasures.emplace_back();
    m_pCur->nNumber = nNumber < INT_MAX ? nNumber + 1 : nNumber;
    m_pCur->nBegin = i + 1;
    m_pCur->voice1Pitch = m_pitch;
    m_pCur->nInnerBegin = m_plan.m_vecInner.size();
    m_pCur->bSystemBreak = bSystemBreak;
    m_pCur->left = LeftSideOf(bar);
    m_pEndingSide = &m_pCur->left;
    m_pEndingStop = &m_plan.m_vecMeasures[m_plan.m_vecMeasures.size() - 2].right;
}

// An ending still open stops where the next one starts.
void MeasurePlan::Builder::MeetEnding(const CEndingObj& ending) {
    m_bSearchingSplit = false;
    if (!m_pEndingSide) return;
    StopEnding(*m_pEndingStop, m_btOpenEnding);
    m_pEndingSide->ending = BarEnding::kStart;
    m_pEndingSide->btEndingNumbers = ending.btEndings;
    m_btOpenEnding = ending.btEndings;
    m_pEndingSide = nullptr;
}

void MeasurePlan::Builder::CloseMeasure(size_t nEnd, bool bByBarline, const BarlineSide& right) {
    m_pCur->nEnd = nEnd;
    if (!m_bHasNotes) m_pCur->nFirstNote = nEnd;
    m_pCur->bClosedByBarline = bByBarline;
    m_pCur->right = right;
    m_pCur->nInnerStop = m_plan.m_vecInner.size();
    m_pCur->nVoice2Begin = m_plan.m_vecVoice2.size();
    PlaceObjects();
    m_pCur->nVoice2Stop = m_plan.m_vecVoice2.size();
    m_bHasNotes = false;
    m_bSearchingSplit = false;
}

void MeasurePlan::Builder::PlaceObjects() {
    const bool bTwo = m_pCur->bTwoVoices;
    int nVoice1 = 0;
    m_nVoice2At = 0;
    m_nVoice2Target = 0;
    FermataMark fermata = FermataMark::kNone;
    size_t nInner = m_pCur->nInnerBegin;
    for (size_t j = m_pCur->nBegin; j < m_pCur->nEnd; ++j) {
        const CObj& obj = *m_objs[j];
        PlannedObject& planned = m_plan.m_vecObjects[j];
        planned.nStart = nVoice1;
        planned.nEnd = nVoice1;
        switch (obj.nType) {
        case kObjTempVar: {
            // A later fermata replaces one still waiting.
            const auto& var = static_cast<const CTempVarObj&>(obj);
            if (var.btStyle == kTempVarFermata) fermata = FermataOf(var);
            break;
        }
        case kObjBarLine:
            // A fermata that found no note stands on the barline; after the last note it waits
            // for the closing barline.
            if (j < m_nValuesEnd) {
                m_plan.m_vecInner[nInner].right.fermata = fermata;
                fermata = FermataMark::kNone;
            }
            ++nInner;
            break;
        case kObjNote:
        case kObjRest:
        case kObjNoteCM:
        case kObjRestCM: {
            // Only notes, rests and chords take time.
            const int nMix = planned.btVoiceMix;
            int nAdvance = GetVoice1Advance(obj, nMix, m_nDivisions, bTwo);
            if (m_nNextBarRest < m_barRests.size() && m_barRests[m_nNextBarRest].nIndex == j) {
                planned.bBarRest = true;
                nAdvance = GetBarRestDuration(m_barRests[m_nNextBarRest++], m_nDivisions);
            }
            planned.nEnd = AddTime(nVoice1, nAdvance);
            if (fermata != FermataMark::kNone && WritesInVoice1(obj, bTwo)) {
                planned.btMarks |= kMarkFermata;
                if (fermata == FermataMark::kInverted) planned.btMarks |= kMarkFermataInverted;
                fermata = FermataMark::kNone;
            }
            if (bTwo) PlaceVoice2(j, obj, nMix, nVoice1, nAdvance);
            FollowMelisma(j, obj, nMix, bTwo);
            nVoice1 = planned.nEnd;
            break;
        }
        case kObjClef:
        case kObjKeySig:
        case kObjEnding:
        case kObjInstrument:
        case kObjTimeSig:
        case kObjTempo:
        case kObjDynamic:
        case kObjPedal:
        case kObjFlowDir:
        case kObjMPC:
        case kObjDynVar:
        case kObjPerform:
        case kObjText: break;
        }
    }
    m_pCur->nVoice1End = nVoice1;
    m_pCur->nVoice2End = bTwo ? std::max(m_nVoice2At, m_nVoice2Target) : 0;
    if (fermata != FermataMark::kNone) m_pCur->right.fermata = fermata;
}

// Voice 2 is held back by what voice 1 holds at the same time: its rests and the chords it has
// alone. Its own notes start where the writer stands in it, or later when held back.
void MeasurePlan::Builder::PlaceVoice2(size_t j, const CObj& obj, int nMix, int nVoice1,
                                       int nAdvance) {
    const ObjList* pMembers = nullptr;
    if (obj.nType == kObjNote) {
        const auto& note = static_cast<const CNoteObj&>(obj);
        if (!IsUpperVoice(note)) AddVoice2(j, GetTimeAdvance(GetNoteValue(note), m_nDivisions));
        return;
    }
    if (obj.nType == kObjRest) {
        m_nVoice2Target = std::max(m_nVoice2Target, AddTime(nVoice1, nAdvance));
        return;
    }
    if (obj.nType == kObjNoteCM) {
        pMembers = &static_cast<const CNoteCMObj&>(obj).vecMembers;
    } else if (obj.nType == kObjRestCM) {
        const auto& chord = static_cast<const CRestCMObj&>(obj);
        if (nMix == 1 || nMix == 2) {
            // Voice 1 had the upper part; this voice has the other, where the chord stands.
            m_nVoice2Target = std::max(m_nVoice2Target, nVoice1);
            AddVoice2(j, RestChordLowerLength(chord, nMix, m_nDivisions));
            return;
        }
        pMembers = &chord.vecMembers;
    } else {
        return;
    }
    if (pMembers->empty()) return;
    if (obj.nType == kObjNoteCM && IsLowerChord(*pMembers)) {
        // Voice 2's alone, as a lower single note is.
        AddVoice2(j, FirstNoteAdvance(*pMembers, false, m_nDivisions));
    } else if (nMix == 3) {
        // The lower notes start where the chord stands.
        m_nVoice2Target = std::max(m_nVoice2Target, nVoice1);
        AddVoice2(j, FirstNoteAdvance(*pMembers, true, m_nDivisions));
    } else {
        // Voice 1's alone: voice 2 waits for it.
        m_nVoice2Target = std::max(m_nVoice2Target, AddTime(nVoice1, nAdvance));
    }
}

// A note slurred or tied on from the one that took the latest syllable makes that syllable a
// melisma, across barlines too. Grace notes neither make nor end one; a rest ends it.
void MeasurePlan::Builder::FollowMelisma(size_t j, const CObj& obj, int nMix, bool bTwoVoices) {
    if (obj.nType == kObjRest || obj.nType == kObjRestCM) {
        m_nSyllableNote = SIZE_MAX;
        return;
    }
    const CNoteObj* pNote = SyllableNoteOf(obj, nMix, bTwoVoices);
    if (!pNote || GetNoteValue(*pNote).IsGrace()) return;
    if (TakesSyllable(*pNote)) {
        m_nSyllableNote = j;
    } else if (m_nSyllableNote != SIZE_MAX) {
        m_plan.m_vecObjects[m_nSyllableNote].btMarks |= kMarkMelisma;
        m_nSyllableNote = SIZE_MAX;
    }
}

void MeasurePlan::Builder::AddVoice2(size_t j, int nLength) {
    const int nStart = std::max(m_nVoice2At, m_nVoice2Target);
    m_nVoice2At = AddTime(nStart, nLength);
    m_plan.m_vecVoice2.push_back({j, nStart, m_nVoice2At});
}
