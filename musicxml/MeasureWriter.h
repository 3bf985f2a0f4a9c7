#pragma once
// The measure writer: the measures of one staff, each from its plan (MeasureWriter.cpp: its start,
// voice 1 with what stands among its notes, its closing barline; SecondVoice.cpp: voice 2). It
// keeps the clock of the open measure and the staff's lyric cursor, and has the note writer
// write the notes, rests and chords.

#include "model/Objects.h"
#include "musicxml/LyricCursor.h"
#include "musicxml/Marks.h"
#include "musicxml/MeasureClock.h"
#include "musicxml/MeasurePlan.h"

class CStaff;
class NoteWriter;
class XMLWriter;

class MeasureWriter {
public:
    // The staff written from its plan, its notes through the note writer given.
    MeasureWriter(const CStaff& staff, const MeasurePlan& plan, NoteWriter& notes);

    // part/measure; bFirst: the staff's first measure, which holds the divisions.
    void WriteMeasure(XMLWriter& w, const PlannedMeasure& m, bool bFirst);

private:
    // Voice 1 (or the only voice) of a measure, with everything else that stands among its notes.
    void WriteVoice1(XMLWriter& w, const PlannedMeasure& m);
    // measure/backup, then voice 2 of a two-voice measure.
    void WriteVoice2(XMLWriter& w, const PlannedMeasure& m);
    void WriteInnerBarline(XMLWriter& w, const InnerBarline& bar);

    const CStaff& m_staff;
    const MeasurePlan& m_plan;
    const int m_nDivisions;
    NoteWriter& m_notes;
    LyricCursor m_lyrics;
    MeasureClock m_clock;
};
