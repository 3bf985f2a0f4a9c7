#pragma once
// The musicxml folder turns a score read into a CNWCFile into a MusicXML 1.0 partwise document.
// Staff by staff the flow is:
//   CStaff -> MeasurePlan (MeasurePlan.h): what each measure holds, its voices and their times,
//             its barlines and where the waiting marks land, worked out before anything is written
//          -> MeasureWriter (MeasureWriter.h): measure by measure from the plan, voice 1 and voice
//          2,
//             moving its clock to the times the plan gives; it hands
//               notes, rests and chords to the NoteWriter (NoteWriter.h), which keeps the note
//               state of the staff (slurs, ties) and spells in the pitch state XMLSaver lends it,
//               clef, key and time to Attributes.h, barline sides to Barlines.h, directions to
//               Directions.h; fermatas and breath marks land through Marks.h
//          -> XMLWriter (XMLWriter.h): elements as UTF-8 lines -> XMLSink: the output file.
// XMLSaver (XMLSaver.cpp) drives the document: its frame, the part list, and one part per staff.

#include "musicxml/BarRests.h"
#include "musicxml/MeasurePlan.h"
#include "musicxml/PitchState.h"
#include "musicxml/ScoreNotes.h"

#include <string>
#include <vector>

class CNWCFile;
class CStaff;
class XMLSink;
class XMLWriter;

class XMLSaver {
public:
    XMLSaver();
    virtual ~XMLSaver();

    // Writes the document into a sink, with the encoding date ("YYYY-MM-DD") given; false when
    // any write failed.
    bool Save(const std::string& strEncodingDate, XMLSink& sink, const CNWCFile& file,
              int nVersion);
    // Save adds the notes of every staff that has any (ScoreNotes.h) to vecNotes.
    void CollectNotes(std::vector<StaffNotes>& vecNotes) { m_pNotes = &vecNotes; }

    // part/measure...: the measures of one part, from its plan.
    void WriteStaff(XMLWriter& w, const CStaff& staff, int nFirstMeasure);

private:
    // The whole document, closing the writer at the end.
    bool WriteDocument(XMLWriter& w, const std::string& strEncodingDate, const CNWCFile& file,
                       int nVersion);

    // The staff's bar rests and plan; both lists are kept for the next staff.
    std::vector<BarRest> m_barRests;
    MeasurePlan m_plan;
    // The clef, key and accidentals in force: a staff starts with what the one before it left.
    PitchState m_pitch;
    std::vector<StaffNotes>* m_pNotes = nullptr;
};
