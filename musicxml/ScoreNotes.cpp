// The notes of a converted staff: its measure lengths against the time signature, and what its
// MusicXML leaves out or writes otherwise.

#include "musicxml/ScoreNotes.h"

#include "model/Objects.h"
#include "model/Staff.h"
#include "musicxml/MeasurePlan.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace {

// nTime divisions of a part with nDivisions per quarter, as a fraction of a whole note over the
// beat type (or a multiple of it).
std::string LengthText(int64_t nTime, int nDivisions, int64_t nBeatType) {
    const int64_t nWhole = int64_t{4} * nDivisions;
    const int64_t g = std::gcd(nTime, nWhole);
    const int64_t nNum = nTime / g;
    const int64_t nDen = nWhole / g;
    const int64_t nCommon = nDen / std::gcd(nDen, nBeatType) * nBeatType;
    return std::to_string(nNum * (nCommon / nDen)) + "/" + std::to_string(nCommon);
}

// The staff's measures whose voice 1, or voice 2 in a two-voice measure, does not last as long
// as the time signature says: a pickup first measure and a short last one are as meant. The last
// is the last with notes: a score mostly ends in a barline, which opens one more measure.
void AddMeasureNotes(StaffNotes& notes, const CStaff& staff, const MeasurePlan& plan) {
    const ObjList& objs = staff.vecObjs;
    const std::vector<PlannedMeasure>& measures = plan.Measures();
    size_t nLast = measures.size();
    while (nLast > 0 && measures[nLast - 1].nFirstNote == measures[nLast - 1].nEnd) --nLast;
    const CTimeSigObj* pTime = nullptr;
    size_t j = 0;
    for (size_t k = 0; k < measures.size(); ++k) {
        const PlannedMeasure& m = measures[k];
        // The time signature in force where the measure's notes begin.
        for (; j < m.nFirstNote && j < objs.size(); ++j)
            if (objs[j]->nType == kObjTimeSig)
                pTime = static_cast<const CTimeSigObj*>(objs[j].get());
        if (!pTime || m.nFirstNote == m.nEnd) continue;
        const int64_t nBeatType = int64_t{1} << (pTime->nBeatExp & 0x1F);
        // Both sides in whole notes times 4 * divisions * beat type.
        const int64_t nMeasure = int64_t{pTime->nBeats} * 4 * plan.Divisions();
        const int nVoices = m.bTwoVoices ? 2 : 1;
        for (int v = 1; v <= nVoices; ++v) {
            const int64_t nTime = v == 1 ? m.nVoice1End : m.nVoice2End;
            const int64_t nVoice = nTime * nBeatType;
            if (nVoice == nMeasure) continue;
            if (nVoice < nMeasure && (k == 0 || k + 1 == nLast)) continue;
            notes.vecMeasures.push_back(
                {m.nNumber, v, LengthText(nTime, plan.Divisions(), nBeatType),
                 std::to_string(pTime->nBeats) + "/" + std::to_string(nBeatType)});
        }
    }
}

} // namespace

void AddStaffNotes(std::vector<StaffNotes>& vecNotes, int nStaff, const CStaff& staff,
                   const MeasurePlan& plan) {
    StaffNotes notes;
    notes.nStaff = nStaff;
    notes.strName = staff.strName;
    AddMeasureNotes(notes, staff, plan);
    for (const auto& pObj : staff.vecObjs) {
        if (pObj->nType == kObjInstrument) {
            ++notes.nInstrumentChanges;
        } else if (pObj->nType == kObjMPC) {
            ++notes.nControllers;
        } else if (pObj->nType == kObjClef) {
            const int nClef = static_cast<const CClefObj&>(*pObj).nClef;
            std::vector<int>& v = notes.vecTrebleClefs;
            // Codes 0 to 3 have clefs of their own.
            if ((nClef < 0 || nClef > 3) && std::find(v.begin(), v.end(), nClef) == v.end())
                v.push_back(nClef);
        }
    }
    if (!notes.IsEmpty()) vecNotes.push_back(std::move(notes));
}
