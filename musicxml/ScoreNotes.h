#pragma once
// What a user may want to check in a converted score, staff by staff, taken from the measure
// plans the MusicXML is written from: measures whose voices do not fill the time signature in
// force, the objects MusicXML does not receive, and clef codes written as a treble clef.

#include <string>

#include <cstddef>
#include <vector>

class CStaff;
class MeasurePlan;

// A voice of a measure that ends before or after the measure length.
struct MeasureNote {
    int nMeasure;
    int nVoice;
    // "5/4": the voice's length over the beat type, or over the smallest power of two (and
    // multiple of the beat type) that makes it whole.
    std::string strLasts;
    // "4/4": the time signature in force.
    std::string strTime;
};

struct StaffNotes {
    int nStaff; // from 1, in document order
    std::string strName;
    std::vector<MeasureNote> vecMeasures;
    size_t nInstrumentChanges = 0;
    size_t nControllers = 0;
    // Unknown clef codes, each once, in the order they first appear.
    std::vector<int> vecTrebleClefs;

    bool IsEmpty() const {
        return vecMeasures.empty() && nInstrumentChanges == 0 && nControllers == 0 &&
               vecTrebleClefs.empty();
    }
};

// The notes of one staff from the plan it was written from; nothing when there is none.
void AddStaffNotes(std::vector<StaffNotes>& vecNotes, int nStaff, const CStaff& staff,
                   const MeasurePlan& plan);
