// Durations of values and chords, the divisions of a staff, and the voices of chord notes.

#include "musicxml/Durations.h"

#include "model/NoteBits.h"
#include "model/Objects.h"
#include "model/Staff.h"
#include "musicxml/BarRests.h"

int ComputeDivisions(const CStaff& staff) {
    return ComputeDivisions(staff, FindBarRests(staff.vecObjs));
}

int ComputeDivisions(const CStaff& staff, const std::vector<BarRest>& barRests) {
    int r = 1;
    auto Fold = [&r](const CObj& obj) {
        if (obj.nType == kObjNote)
            r = Lcm(r, GetNoteValue(static_cast<const CNoteObj&>(obj)).Unit());
        else if (obj.nType == kObjRest)
            r = Lcm(r, GetNoteValue(static_cast<const CRestObj&>(obj)).Unit());
    };
    // A rest chord standing as a member is written as a rest: its value counts like one.
    auto FoldMember = [&](const CObj& obj) {
        if (obj.nType == kObjRestCM)
            r = Lcm(r, GetNoteValue(static_cast<const CRestObj&>(obj)).Unit());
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
            r = Lcm(r, GetNoteValue(static_cast<const CRestObj&>(chord)).Unit());
            for (const auto& pMember : chord.vecMembers) FoldMember(*pMember);
        } else {
            Fold(*pObj);
        }
    }
    for (const BarRest& rest : barRests) r = Lcm(r, GetBarRestUnit(rest));
    return r;
}

// Computed in 64 bits; a result beyond the 32-bit range (only for arguments no staff can give)
// is clamped to INT_MAX.
int Lcm(int a, int b) {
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

// Only the stems that were set say which voices a chord holds. A chord with none set is split
// by nobody: its notes are taken as one voice, placed by their heads.
int GetVoiceMix(const ObjList& members) {
    int nGiven = 0;
    int nByPosition = 0;
    for (const auto& pMember : members) {
        if (pMember->nType != kObjNote) continue;
        const auto& note = static_cast<const CNoteObj&>(*pMember);
        if (HasStemSet(note)) nGiven |= StemCode(note);
        nByPosition |= IsUpperVoice(note) ? 1 : 2;
    }
    if (nGiven != 0) return nGiven;
    return nByPosition == 3 ? 1 : nByPosition;
}

bool IsLowerChord(const ObjList& members) {
    bool bNotes = false;
    for (const auto& pMember : members) {
        if (pMember->nType != kObjNote) continue;
        if (IsUpperVoice(static_cast<const CNoteObj&>(*pMember))) return false;
        bNotes = true;
    }
    return bNotes;
}

namespace {

// How far a chord moves voice 1; nMix is the voice mix of its members. A rest chord member
// counts by its rest; plain rest members do not count.
int GetChordDuration(const ObjList& members, int nMix, int nDivisions) {
    for (const auto& pMember : members) {
        if (pMember->nType == kObjNote) {
            const auto& note = static_cast<const CNoteObj&>(*pMember);
            if (nMix != 3 || IsUpperVoice(note))
                return GetTimeAdvance(GetNoteValue(note), nDivisions);
        } else if (pMember->nType == kObjRestCM) {
            return GetDuration(GetNoteValue(static_cast<const CRestObj&>(*pMember)), nDivisions);
        }
    }
    return 0;
}

// Rest chords whose notes all lie in one voice stand for two voices: the rest and the notes, and
// make their measure a two-voice one. Voice 1 goes on with the upper part: the rest when the notes
// are lower, the first note when upper.
int GetRestChordAdvance(const CRestCMObj& chord, int nMix, int nDivisions) {
    if (nMix == 2) return GetDuration(GetNoteValue(chord), nDivisions);
    if (nMix == 1) {
        for (const auto& pMember : chord.vecMembers)
            if (pMember->nType == kObjNote)
                return GetTimeAdvance(GetNoteValue(static_cast<const CNoteObj&>(*pMember)),
                                      nDivisions);
    }
    return GetChordDuration(chord.vecMembers, nMix, nDivisions);
}

} // namespace

int GetVoice1Advance(const CObj& obj, int nMix, int nDivisions, bool bTwoVoices) {
    if (obj.nType == kObjNote) {
        const auto& note = static_cast<const CNoteObj&>(obj);
        return !bTwoVoices || IsUpperVoice(note) ? GetTimeAdvance(GetNoteValue(note), nDivisions)
                                                 : 0;
    }
    if (obj.nType == kObjRest)
        return GetDuration(GetNoteValue(static_cast<const CRestObj&>(obj)), nDivisions);
    if (obj.nType == kObjNoteCM) {
        const ObjList& members = static_cast<const CNoteCMObj&>(obj).vecMembers;
        if (bTwoVoices && IsLowerChord(members)) return 0;
        return GetChordDuration(members, nMix, nDivisions);
    }
    if (obj.nType == kObjRestCM) {
        const auto& chord = static_cast<const CRestCMObj&>(obj);
        if (!bTwoVoices) return GetChordDuration(chord.vecMembers, nMix, nDivisions);
        return GetRestChordAdvance(chord, nMix, nDivisions);
    }
    return 0;
}
