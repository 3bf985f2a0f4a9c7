#pragma once
// How long notes, rests and chords last on the writer's clock, in the part's divisions, and which
// voice a note of a two-voice measure belongs to. The measure plan and the writers share them, so
// that every time the plan works out is the time the writer writes.

#include "model/NoteBits.h"
#include "model/Obj.h"
#include "model/Objects.h"
#include "musicxml/ClampedTime.h"

#include <cstdint>
#include <vector>

struct BarRest;

class CStaff;

// Divisions per quarter note of a staff: the least common multiple of the division units of its
// notes and rests and of its bar rests, at least 1.
int ComputeDivisions(const CStaff& staff);
// The same with the staff's bar rests already found.
int ComputeDivisions(const CStaff& staff, const std::vector<BarRest>& barRests);
int GetDivisionUnit(const CNoteObj& note);
int GetDivisionUnit(const CRestObj& rest);
int Lcm(int a, int b);

// The products are formed in 64 bits; only divisions no staff yields could leave the 32-bit
// range, and those results are clamped. Inline: the plan and the note writer ask for every note.
template <class T> int DurationOf(const T& value, int nDivisions) {
    int64_t nNum = int64_t{4} * nDivisions;
    int64_t nDen = int64_t{1} << DurationCode(value);
    if (HasDoubleDot(value)) {
        nNum *= 7;
        nDen *= 4;
    } else if (HasDot(value)) {
        nNum *= 3;
        nDen *= 2;
    }
    if (TripletCode(value) != 0) {
        nNum *= 2;
        nDen *= 3;
    }
    return ClampTime(nNum / nDen);
}

// The value written as the duration of a note or rest.
inline int GetDuration(const CNoteObj& note, int nDivisions) {
    return DurationOf(note, nDivisions);
}
inline int GetDuration(const CRestObj& rest, int nDivisions) {
    return DurationOf(rest, nDivisions);
}
// How far a note moves its voice: grace notes take no time.
inline int GetTimeAdvance(const CNoteObj& note, int nDivisions) {
    return IsGrace(note) ? 0 : GetDuration(note, nDivisions);
}

inline bool IsUpperVoice(const CNoteObj& note) {
    return IsStemUp(note);
}
// 1: the chord's notes are upper, 2: lower, 3: both (a split chord), 0: no notes.
int GetVoiceMix(const ObjList& members);
// A chord whose notes are all drawn with their stems down: in a two-voice measure it is voice 2's.
bool IsLowerChord(const ObjList& members);
// What an object adds to voice 1 (of a two-voice measure, or to the only voice); nMix is the
// voice mix of a chord's members.
int GetVoice1Advance(const CObj& obj, int nMix, int nDivisions, bool bTwoVoices);
