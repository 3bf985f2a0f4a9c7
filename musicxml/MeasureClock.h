#pragma once
// Where the voices of the open measure stand, in divisions, and the marks that wait for a note.
// Every backup and forward of a part is written by the clock: callers say where a voice has to
// be, never by how much to move.

#include <climits>
#include <cstdint>

class XMLWriter;

// Times and counts of divisions saturate instead of overflowing on absurd inputs.
inline int ClampTime(int64_t n) {
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

// A time moved on by a duration, saturating.
inline int AddTime(int nA, int nB) {
    return ClampTime(static_cast<int64_t>(nA) + nB);
}

class MeasureClock {
public:
    // A measure opens: the writer and voice 1 at its start, no second voice under way.
    void StartMeasure();

    // Voice 1 has moved on by nDuration: in the first pass (or a one-voice measure) the writer
    // stands at its end again; in the second pass only the replayed voice-1 time moves.
    void AdvanceVoice1(int nDuration) {
        // Inline: the measure loop calls it for every object.
        m_nVoice1 = AddTime(m_nVoice1, nDuration);
        if (!m_bVoice2) m_nAt = m_nVoice1;
    }
    // Where voice 1 stands before the object being written.
    int Voice1() const { return m_nVoice1; }

    // The writer has moved on by nDuration inside the object being written (a voice-2 note, or
    // a part of a two-part rest chord).
    void Advance(int nDuration);

    // The second pass: a backup to the start of the measure (written even when voice 1 took no
    // time), and voice 1 replayed from there.
    void StartVoice2(XMLWriter& w);
    // Voice 2 may not go on before voice 1 has covered nDuration more than it has so far.
    void HoldVoice2(int nDuration);
    // A forward in voice nVoice up to where voice 2 has been held, when it is behind.
    void CatchUpVoice2(XMLWriter& w, int nVoice);

    // Back to where voice 1 stood before the object (written even for no time at all).
    void BackToObjectStart(XMLWriter& w);
    // To nDuration after where voice 1 stood before the object: a backup when the writer is
    // past it, a forward in voice nVoice when it is short of it.
    void MoveToObjectEnd(XMLWriter& w, int nDuration, int nVoice);

private:
    void BackupTo(XMLWriter& w, int nTime);
    void MoveTo(XMLWriter& w, int nTime, int nVoice);

    int m_nAt = 0;     // where the writer stands
    int m_nVoice1 = 0; // voice 1, in either pass
    int m_nTarget = 0; // where voice 2 has to be before its next note
    bool m_bVoice2 = false;
};

// A fermata object waits for the next note of voice 1 or, failing that, the barline; a breath
// mark object is found ahead of the note or chord it follows.
struct WaitingMarks {
    bool bFermata = false;
    bool bFermataInverted = false;
    bool bBreathMark = false;
};
