#pragma once
// The value of a note or rest, decoded from its packed bytes in one place: the measure plan times
// its objects by it, the divisions are made of it, the bar rests are found by it and the note
// writer writes its duration, type, dots and time modification from it.

#include "model/NoteBits.h"
#include "model/Objects.h"
#include "musicxml/ClampedTime.h"

#include <cstdint>

// A value: the packed bytes of a note or rest, with the grace flag settled, and all they decode
// to. It refers to the bytes and decodes them where asked; a struct of decoded fields, filled for
// every note the writer writes, cost the large score two per cent more instructions.
class NoteValue {
public:
    NoteValue(const NoteBytes& bytes, bool bGrace) : m_bytes(bytes), m_bGrace(bGrace) {}

    // The duration code: the value is 1/2^code of a whole note before dots and triplet; it names
    // the note type.
    int Code() const { return DurationCode(m_bytes); }
    // 0, 1 or 2.
    int Dots() const { return HasDoubleDot(m_bytes) ? 2 : HasDot(m_bytes) ? 1 : 0; }
    // Three in the time of two.
    bool IsTriplet() const { return TripletCode(m_bytes) != 0; }
    // A grace note takes no time; rests are never grace notes.
    bool IsGrace() const { return m_bGrace; }

    // The length in whole notes is nNum / nDen, not reduced: the duration floors the same either
    // way, and reducing would cost every note a division. nScale multiplies the numerator.
    void GetLength(int64_t& nNum, int64_t& nDen, int64_t nScale = 1) const {
        nNum = nScale;
        nDen = int64_t{1} << Code();
        if (HasDoubleDot(m_bytes)) {
            nNum *= 7;
            nDen *= 4;
        } else if (HasDot(m_bytes)) {
            nNum *= 3;
            nDen *= 2;
        }
        if (IsTriplet()) {
            nNum *= 2;
            nDen *= 3;
        }
    }
    // The division unit the staff's divisions are a multiple of: the dotted denominator, three
    // halves of it for a triplet (three times when odd). Every unit is 2^a or 3 * 2^a with a at
    // most 17, so units and their least common multiples stay far below the 32-bit range.
    int Unit() const {
        int u = 1 << Code();
        if (HasDoubleDot(m_bytes))
            u *= 4;
        else if (HasDot(m_bytes))
            u *= 2;
        if (!IsTriplet()) return u;
        return u % 2 == 0 ? u / 2 * 3 : u * 3;
    }

private:
    const NoteBytes& m_bytes;
    bool m_bGrace;
};

// Inline: the plan, the divisions and the note writer ask for every note.
inline NoteValue GetNoteValue(const CNoteObj& note) {
    return NoteValue(note, IsGrace(note));
}
inline NoteValue GetNoteValue(const CRestObj& rest) {
    return NoteValue(rest, false);
}

// The value written as the duration, in nDivisions per quarter note. Formed in 64 bits; only
// divisions no staff yields could leave the 32-bit range, and those results are clamped.
inline int GetDuration(NoteValue value, int nDivisions) {
    int64_t nNum;
    int64_t nDen;
    value.GetLength(nNum, nDen, int64_t{4} * nDivisions);
    return ClampTime(nNum / nDen);
}
// How far the value moves its voice: grace notes take no time.
inline int GetTimeAdvance(NoteValue value, int nDivisions) {
    return value.IsGrace() ? 0 : GetDuration(value, nDivisions);
}
