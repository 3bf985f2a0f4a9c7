#pragma once
// What each measure of a staff holds, worked out in one pass over the staff before anything of it
// is written: the objects of each measure, its number, whether it is written in one voice or two,
// where every note, rest and chord of each voice starts and ends (in the part's divisions), the
// clef and key in force where each voice starts, its barlines left and right, its system break,
// and which note or barline each waiting mark lands on. The writer only follows the plan.

#include "musicxml/PitchState.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CStaff;
struct BarRest;

// The bar-style element of a barline side; kOmitted writes none, kNone writes "none".
enum class BarStyle : uint8_t { kOmitted, kLightHeavy, kLightLight, kHeavyLight, kNone };
enum class BarRepeat : uint8_t { kNone, kForward, kBackward };
enum class BarEnding : uint8_t { kNone, kStart, kStop };
enum class FermataMark : uint8_t { kNone, kUpright, kInverted };

// One barline element, on the left or the right of a measure; an empty side writes nothing.
struct BarlineSide {
    BarStyle style = BarStyle::kOmitted;
    FermataMark fermata = FermataMark::kNone;
    BarEnding ending = BarEnding::kNone;
    // The ending numbers, bit k for ending k + 1.
    uint8_t btEndingNumbers = 0;
    BarRepeat repeat = BarRepeat::kNone;
    // The times attribute of a backward repeat; -1 writes none.
    int16_t nRepeatTimes = -1;

    bool IsEmpty() const {
        return style == BarStyle::kOmitted && fermata == FermataMark::kNone &&
               ending == BarEnding::kNone && repeat == BarRepeat::kNone;
    }
};

// A barline that comes before the first note, rest or chord of its measure: it opens no new
// measure, and both its sides and its system break go where it stands.
struct InnerBarline {
    size_t nObject;
    BarlineSide right;
    bool bSystemBreak = false;
    BarlineSide left;
};

// Marks that land on a staff object (PlannedObject::btMarks).
enum : uint8_t {
    // A breath mark follows the note or chord: its first note written without chord takes it.
    kMarkBreath = 1,
    // A waiting fermata lands on the first element the object writes in voice 1.
    kMarkFermata = 2,
    kMarkFermataInverted = 4,
    // The syllable of the note or chord is sung on over the slurred or tied notes after it in
    // voice 1.
    kMarkMelisma = 8,
};

// Each staff object's place on the clock of voice 1 (or of the only voice); objects that take
// no time there start and end at the same time.
struct PlannedObject {
    int32_t nStart = 0;
    int32_t nEnd = 0;
    uint8_t btMarks = 0;
    // The voice mix of a chord's or rest chord's members (GetVoiceMix).
    uint8_t btVoiceMix = 0;
    // A whole rest alone in its bar: it lasts the bar of its time signature, nStart to nEnd.
    bool bBarRest = false;
};

// What an object writes in voice 2 of a two-voice measure: a lower note, chord or part of a chord
// or rest chord.
struct Voice2Element {
    size_t nObject;
    int32_t nStart;
    int32_t nEnd;
};

struct PlannedMeasure {
    int nNumber = 0;
    // Objects [nBegin, nEnd); nEnd is the barline that closes the measure, or the end of the
    // staff for the last one.
    size_t nBegin = 0;
    size_t nEnd = 0;
    // The first note, rest or chord; nEnd when there is none.
    size_t nFirstNote = 0;
    bool bClosedByBarline = false;
    bool bTwoVoices = false;
    // Where voice 1 and voice 2 end.
    int32_t nVoice1End = 0;
    int32_t nVoice2End = 0;
    // Its elements of voice 2 and its inner barlines: ranges of the plan's lists.
    size_t nVoice2Begin = 0;
    size_t nVoice2Stop = 0;
    size_t nInnerBegin = 0;
    size_t nInnerStop = 0;
    // The clef and key in force where voice 1 starts (the measure's start) and where voice 2
    // starts (its first note, rest or chord).
    PitchStart voice1Pitch;
    PitchStart voice2Pitch;
    // The barline that opened the measure: a new system, and its left side.
    bool bSystemBreak = false;
    BarlineSide left;
    // The barline that closes it, or the staff's closing barline.
    BarlineSide right;
};

class MeasurePlan {
public:
    // Plans the staff, whose first measure has the number nFirstMeasure, from the clef and key
    // in force before its first object. The lists are kept for the next staff.
    void Build(const CStaff& staff, int nDivisions, int nFirstMeasure, const PitchStart& pitch);
    // The same with the staff's bar rests already found (FindBarRests).
    void Build(const CStaff& staff, int nDivisions, int nFirstMeasure, const PitchStart& pitch,
               const std::vector<BarRest>& barRests);

    int Divisions() const { return m_nDivisions; }
    const std::vector<PlannedMeasure>& Measures() const { return m_vecMeasures; }
    const PlannedObject& Object(size_t i) const { return m_vecObjects[i]; }
    const Voice2Element& Voice2(size_t i) const { return m_vecVoice2[i]; }
    const InnerBarline& Inner(size_t i) const { return m_vecInner[i]; }

private:
    class Builder;

    int m_nDivisions = 1;
    std::vector<PlannedMeasure> m_vecMeasures;
    std::vector<PlannedObject> m_vecObjects;
    std::vector<Voice2Element> m_vecVoice2;
    std::vector<InnerBarline> m_vecInner;
};
