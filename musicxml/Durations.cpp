// Durations of values and chords, the divisions of a staff, and the voices of chord notes.

#include "musicxml/Durations.h"

#include "model/NoteBits.h"
#include "model/Objects.h"
#include "model/Staff.h"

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

// The products are formed in 64 bits; only divisions no staff yields could leave the 32-bit
// range, and those results are clamped.
template <class T> int DurationOf(const T& value, int nDivisions, bool bTriplet) {
    int64_t nNum = int64_t{4} * nDivisions;
    int64_t nDen = int64_t{1} << DurationCode(value);
    if (HasDoubleDot(value)) {
        nNum *= 7;
        nDen *= 4;
    } else if (HasDot(value)) {
        nNum *= 3;
        nDen *= 2;
    }
    if (bTriplet) {
        nNum *= 2;
        nDen *= 3;
    }
    return ClampTime(nNum / nDen);
}

} // namespace

int ComputeDivisions(const CStaff& staff) {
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

// Every unit is 2^a or 3 * 2^a with a at most 17 (duration code 15, double dot), so units and
// their least common multiples stay far below the 32-bit range.
int GetDivisionUnit(const CNoteObj& note) {
    int u = DottedUnit(note);
    if (TripletCode(note) != 0) u = u % 2 == 0 ? u / 2 * 3 : u * 3;
    return u;
}

// Rests ignore their triplet bits.
int GetDivisionUnit(const CRestObj& rest) {
    return DottedUnit(rest);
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

int GetDuration(const CNoteObj& note, int nDivisions) {
    return DurationOf(note, nDivisions, TripletCode(note) != 0);
}

// Rests ignore their triplet bits.
int GetDuration(const CRestObj& rest, int nDivisions) {
    return DurationOf(rest, nDivisions, false);
}

int GetTimeAdvance(const CNoteObj& note, int nDivisions) {
    return IsGrace(note) ? 0 : GetDuration(note, nDivisions);
}

bool IsUpperVoice(const CNoteObj& note) {
    return IsStemUpForVoice(note);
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

// A rest chord member counts by its rest; plain rest members do not count.
int GetChordDuration(const ObjList& members, int nMix, int nDivisions) {
    for (const auto& pMember : members) {
        if (pMember->nType == kObjNote) {
            const auto& note = static_cast<const CNoteObj&>(*pMember);
            if (nMix != 3 || IsUpperVoice(note)) return GetTimeAdvance(note, nDivisions);
        } else if (pMember->nType == kObjRestCM) {
            return GetDuration(static_cast<const CRestObj&>(*pMember), nDivisions);
        }
    }
    return 0;
}

// Rest chords whose notes all lie in one voice stand for two voices: the rest and the notes. Voice
// 1 goes on with the upper part: the rest when the notes are lower, the first note when upper.
int GetRestChordAdvance(const CRestCMObj& chord, int nMix, int nDivisions) {
    if (nMix == 2) return GetDuration(chord, nDivisions);
    if (nMix == 1) {
        for (const auto& pMember : chord.vecMembers)
            if (pMember->nType == kObjNote)
                return GetTimeAdvance(static_cast<const CNoteObj&>(*pMember), nDivisions);
    }
    return GetChordDuration(chord.vecMembers, nMix, nDivisions);
}

int GetVoice1Advance(const CObj& obj, int nMix, int nDivisions, bool bTwoVoices) {
    switch (obj.nType) {
    case kObjNote: {
        const auto& note = static_cast<const CNoteObj&>(obj);
        return !bTwoVoices || IsUpperVoice(note) ? GetTimeAdvance(note, nDivisions) : 0;
    }
    case kObjRest: return GetDuration(static_cast<const CRestObj&>(obj), nDivisions);
    case kObjNoteCM:
        return GetChordDuration(static_cast<const CNoteCMObj&>(obj).vecMembers, nMix, nDivisions);
    case kObjRestCM:
        return GetRestChordAdvance(static_cast<const CRestCMObj&>(obj), nMix, nDivisions);
    default: return 0;
    }
}
