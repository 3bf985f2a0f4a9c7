// Bar rests: which whole rests stand alone in their bar, and how long that bar is.

#include "musicxml/BarRests.h"

#include "musicxml/ClampedTime.h"
#include "musicxml/NoteValue.h"

#include <cstdint>
#include <numeric>

namespace {

// A whole rest without dots or triplet: what the notation writes for a bar of silence.
bool IsWholeRest(const CObj& obj) {
    if (obj.nType != kObjRest) return false;
    const NoteValue value = GetNoteValue(static_cast<const CRestObj&>(obj));
    return value.Code() == 0 && value.Dots() == 0 && !value.IsTriplet();
}

// Time signatures that can be a bar: 1 to 127 beats of a whole note down to a 64th.
bool IsBarTime(const CTimeSigObj& time) {
    return time.nBeats >= 1 && time.nBeats <= 127 && time.nBeatExp <= 6;
}

} // namespace

void FindBarRests(const ObjList& objs, std::vector<BarRest>& rests) {
    rests.clear();
    const CTimeSigObj* pTime = nullptr;
    // The bar so far: how many notes, rests and chords, and its first one if a bar rest.
    int nValues = 0;
    BarRest candidate{0, 0, 0};
    bool bCandidate = false;
    auto EndBar = [&]() {
        if (nValues == 1 && bCandidate) rests.push_back(candidate);
        nValues = 0;
        bCandidate = false;
    };
    for (size_t i = 0; i < objs.size(); ++i) {
        const CObj& obj = *objs[i];
        if (IsNoteRestOrChord(obj.nType)) {
            if (++nValues == 1 && IsWholeRest(obj) && pTime && IsBarTime(*pTime)) {
                candidate = {i, pTime->nBeats, pTime->nBeatExp};
                bCandidate = true;
            }
        } else if (obj.nType == kObjTimeSig) {
            pTime = &static_cast<const CTimeSigObj&>(obj);
        } else if (obj.nType == kObjBarLine) {
            EndBar();
        }
    }
    EndBar();
}

int GetBarRestDuration(const BarRest& rest, int nDivisions) {
    return ClampTime(int64_t{4} * rest.nBeats * nDivisions >> rest.nBeatExp);
}

int GetBarRestUnit(const BarRest& rest) {
    const int b = 1 << rest.nBeatExp;
    return b / std::gcd(4 * rest.nBeats, b);
}
