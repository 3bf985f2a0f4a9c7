// The measure clock: voice times, and the backup and forward elements that move between them.

#include "musicxml/MeasureClock.h"
#include "musicxml/XMLWriter.h"

#include <algorithm>
#include <climits>
#include <cstdint>

void MeasureClock::StartMeasure() {
    *this = MeasureClock();
}

void MeasureClock::Advance(int nDuration) {
    m_nAt = AddTime(m_nAt, nDuration);
}

void MeasureClock::StartVoice2(XMLWriter& w) {
    BackupTo(w, 0);
    m_nVoice1 = 0;
    m_nTarget = 0;
    m_bVoice2 = true;
}

void MeasureClock::HoldVoice2(int nDuration) {
    m_nTarget = std::max(m_nTarget, AddTime(m_nVoice1, nDuration));
}

void MeasureClock::CatchUpVoice2(XMLWriter& w, int nVoice) {
    if (m_nTarget > m_nAt) MoveTo(w, m_nTarget, nVoice);
}

void MeasureClock::BackToObjectStart(XMLWriter& w) {
    BackupTo(w, m_nVoice1);
}

void MeasureClock::MoveToObjectEnd(XMLWriter& w, int nDuration, int nVoice) {
    MoveTo(w, AddTime(m_nVoice1, nDuration), nVoice);
}

// measure/backup
void MeasureClock::BackupTo(XMLWriter& w, int nTime) {
    w.StartElement("backup");
    w.IntElement("duration", ClampTime(static_cast<int64_t>(m_nAt) - nTime));
    w.EndElement();
    m_nAt = nTime;
}

// measure/backup or measure/forward in the voice being written; nothing when already there.
void MeasureClock::MoveTo(XMLWriter& w, int nTime, int nVoice) {
    if (nTime < m_nAt) {
        BackupTo(w, nTime);
    } else if (nTime > m_nAt) {
        w.StartElement("forward");
        w.IntElement("duration", ClampTime(static_cast<int64_t>(nTime) - m_nAt));
        w.IntElement("voice", nVoice);
        w.EndElement();
        m_nAt = nTime;
    }
}
