// The measure clock: the backup and forward elements that move the writer between times.

#include "musicxml/MeasureClock.h"

#include "musicxml/Durations.h"
#include "musicxml/XMLWriter.h"

#include <cstdint>

// measure/backup
void MeasureClock::BackTo(XMLWriter& w, int nTime) {
    w.StartElement("backup");
    w.IntElement("duration", ClampTime(static_cast<int64_t>(m_nAt) - nTime));
    w.EndElement();
    m_nAt = nTime;
}

// measure/backup or measure/forward in the voice being written.
void MeasureClock::Move(XMLWriter& w, int nTime, int nVoice) {
    if (nTime < m_nAt) {
        BackTo(w, nTime);
        return;
    }
    w.StartElement("forward");
    w.IntElement("duration", ClampTime(static_cast<int64_t>(nTime) - m_nAt));
    w.IntElement("voice", nVoice);
    w.EndElement();
    m_nAt = nTime;
}
