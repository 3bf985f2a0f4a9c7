#pragma once
// How long chords last on the writer's clock, in the part's divisions (notes and rests by their
// values, NoteValue.h), the divisions of a staff, and which voice a note of a two-voice measure
// belongs to. The measure plan and the writers share them, so that every time the plan works out
// is the time the writer writes.

#include "model/NoteBits.h"
#include "model/Obj.h"
#include "model/Objects.h"
#include "musicxml/NoteValue.h"

#include <vector>

struct BarRest;

class CStaff;

// Divisions per quarter note of a staff: the least common multiple of the division units of its
// notes and rests and of its bar rests, at least 1.
int ComputeDivisions(const CStaff& staff);
// The same with the staff's bar rests already found.
int ComputeDivisions(const CStaff& staff, const std::vector<BarRest>& barRests);
int Lcm(int a, int b);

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
