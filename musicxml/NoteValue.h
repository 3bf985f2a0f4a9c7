#pragma once
// The value of a note or rest, decoded from its packed bytes in one place: the measure plan times
// its objects by it, the divisions are made of it, the bar rests are found by it and the note
// writer writes its duration, type, dots and time modification from it.

#include "model/NoteBits.h"
#include "model/Objects.h"
#include "musicxml/ClampedTime.h"

#include <cstdint>

struct NoteValue {
    // The duration code: the value is 1/2^code of a whole note before dots and triplet; it names
    // the note type.
    int nCode;
    // 0, 1 or 2.
    int nDots;
    // Three in the time of two.
    bool bTriplet;
    // A grace note takes no time; rests are never grace notes.
    bool bGrace;
    // The length in whole notes, nNum / nDen, not reduced: the duration floors the same either
    // way, and reducing would cost every note a division.
    int32_t nNum;
    int32_t nDen;
    // The division unit the staff's divisions are a multiple of: the dotted denominator, three
    // halves of it for a triplet (three times when odd). Every unit is 2^a or 3 * 2^a with a at
    // most 17, so units and their least common multiples stay far below the 32-bit range.
    int32_t nUnit;
};

// The bytes of notes and rests alike; whether a note is a grace note is the caller's to say.
template <class T> NoteValue DecodeNoteValue(const T& value, bool bGrace) {
    NoteValue v;
    v.nCode = DurationCode(value);
    v.nDots = HasDoubleDot(value) ? 2 : HasDot(value) ? 1 : 0;
    v.bTriplet = TripletCode(value) != 0;
    v.bGrace = bGrace;
    const int32_t nDotted = (int32_t{1} << v.nCode) << v.nDots;
    v.nNum = v.nDots == 2 ? 7 : v.nDots == 1 ? 3 : 1;
    v.nDen = nDotted;
    v.nUnit = nDotted;
    if (v.bTriplet) {
        v.nNum *= 2;
        v.nDen *= 3;
        v.nUnit = nDotted % 2 == 0 ? nDotted / 2 * 3 : nDotted * 3;
    }
    return v;
}

// Inline: the plan, the divisions and the note writer ask for every note.
inline NoteValue GetNoteValue(const CNoteObj& note) {
    return DecodeNoteValue(note, IsGrace(note));
}
inline NoteValue GetNoteValue(const CRestObj& rest) {
    return DecodeNoteValue(rest, false);
}

// The value written as the duration, in nDivisions per quarter note. Formed in 64 bits; only
// divisions no staff yields could leave the 32-bit range, and those results are clamped.
inline int GetDuration(const NoteValue& value, int nDivisions) {
    return ClampTime(int64_t{4} * nDivisions * value.nNum / value.nDen);
}
// How far the value moves its voice: grace notes take no time.
inline int GetTimeAdvance(const NoteValue& value, int nDivisions) {
    return value.bGrace ? 0 : GetDuration(value, nDivisions);
}
