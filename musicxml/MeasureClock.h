#pragma once
// Where the writer stands in the open measure, in divisions. Every backup and forward of a part
// is written here: the writer says at which time of the measure it has to be, never by how much
// to move.

class XMLWriter;

class MeasureClock {
public:
    // A measure opens: the writer at its start.
    void Start() { m_nAt = 0; }
    // To nTime in voice nVoice: a backup when the writer is past it, a forward when it is short
    // of it, nothing when it is there.
    void MoveTo(XMLWriter& w, int nTime, int nVoice) {
        // Inline: the writer asks before every note, and is there almost always.
        if (nTime != m_nAt) Move(w, nTime, nVoice);
    }
    // Back to nTime with a backup that is written even when it covers no time: a second voice
    // starts with one.
    void BackTo(XMLWriter& w, int nTime);
    // What was just written ends at nTime.
    void WroteUntil(int nTime) { m_nAt = nTime; }

private:
    void Move(XMLWriter& w, int nTime, int nVoice);

    int m_nAt = 0;
};
