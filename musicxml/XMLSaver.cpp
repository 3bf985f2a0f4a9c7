// The document: its frame (declaration, doctype, work, identification), the part list, and one
// part per staff, whose measures the measure writer writes from the staff's plan.

#include "musicxml/XMLSaver.h"

#include "model/NWCFile.h"
#include "model/Staff.h"
#include "musicxml/Durations.h"
#include "musicxml/InstrumentNames.h"
#include "musicxml/MeasureWriter.h"
#include "musicxml/NoteWriter.h"
#include "musicxml/XMLWriter.h"

#include <cstdio>

namespace {

// The same system identifier serves every version; only the public identifier built in
// WriteDocument changes with nVersion.
constexpr char kSystemId[] = "http://www.musicxml.org/dtds/partwise.dtd";

// identification/creator on one line.
void WriteCreator(XMLWriter& w, const char* szType, const std::string& strName) {
    w.StartElement("creator");
    w.Attribute("type", szType);
    w.Text(strName);
    w.EndElement();
}

// score-partwise/part-list: one score-part per staff with its MIDI instrument.
void WritePartList(XMLWriter& w, const CNWCFile& file) {
    w.StartElement("part-list");
    // Parts are numbered from 1 in staff order. The loop over the staves in WriteDocument counts
    // the same way, and the two must agree, because a part is matched to its score-part by this
    // id.
    int i = 1;
    for (const auto& pStaff : file.vecStaves) {
        char szPart[16];
        char szInstrument[24];
        std::snprintf(szPart, sizeof szPart, "P%d", i);
        std::snprintf(szInstrument, sizeof szInstrument, "P%d-I1", i);
        // MusicXML numbers programs and channels from 1, the staff from 0: patch 0 becomes program
        // 1, and channel 9 becomes 10. The instrument name is looked up by the number counted from
        // 1.
        const int nProgram = pStaff->btPatch + 1;

        w.StartElement("score-part");
        w.Attribute("id", szPart);
        w.TextElement("part-name", pStaff->strName);
        if (!pStaff->strLabel.empty()) w.TextElement("part-abbreviation", pStaff->strLabel);
        w.StartElement("score-instrument");
        w.Attribute("id", szInstrument);
        w.TextElement("instrument-name", GetInstrumentName(nProgram));
        w.EndElement();
        w.StartElement("midi-instrument");
        w.Attribute("id", szInstrument);
        w.IntElement("midi-channel", pStaff->btChannel + 1);
        w.IntElement("midi-program", nProgram);
        w.EndElement();
        w.EndElement();
        ++i;
    }
    w.EndElement();
}

} // namespace

XMLSaver::XMLSaver() = default;

XMLSaver::~XMLSaver() = default;

// The writer lives for this one call: its constructor buffers the XML declaration, and
// WriteDocument closes it before returning.
bool XMLSaver::Save(const std::string& strEncodingDate, XMLSink& sink, const CNWCFile& file,
                    int nVersion) {
    XMLWriter w(sink);
    return WriteDocument(w, strEncodingDate, file, nVersion);
}

bool XMLSaver::WriteDocument(XMLWriter& w, const std::string& strEncodingDate, const CNWCFile& file,
                             int nVersion) {
    if (!w.IsOpen()) return false;

    // The major version is in bits 8 to 15 of nVersion and the minor in the low byte, so 0x0100
    // gives "1.0". Even "255.255" makes only 47 characters, which fit the buffer.
    char szPublic[64];
    std::snprintf(szPublic, sizeof szPublic, "-//Recordare//DTD MusicXML %d.%d Partwise//EN",
                  (nVersion >> 8) & 255, nVersion & 255);
    w.WriteDoctype("score-partwise", szPublic, kSystemId);
    w.StartElement("score-partwise");

    // A work element without a title would hold nothing, so it is left out whole. The order from
    // here on (work, identification, part-list, parts) is the one the DTD demands.
    if (!file.strTitle.empty()) {
        w.StartElement("work");
        w.TextElement("work-title", file.strTitle);
        w.EndElement();
    }

    w.StartElement("identification");
    if (!file.strAuthor.empty()) WriteCreator(w, "composer", file.strAuthor);
    if (!file.strLyricist.empty()) WriteCreator(w, "lyricist", file.strLyricist);
    if (!file.strCopyright1.empty()) w.TextElement("rights", file.strCopyright1);
    if (!file.strCopyright2.empty()) w.TextElement("rights", file.strCopyright2);
    w.StartElement("encoding");
    w.TextElement("software", "staveport");
    w.TextElement("encoding-date", strEncodingDate);
    w.EndElement();
    if (!file.strComment.empty()) {
        w.StartElement("miscellaneous");
        w.StartElement("miscellaneous-field");
        // Attributes have to come before Text, which ends the start tag.
        w.Attribute("name", "comment");
        w.Text(file.strComment);
        w.EndElement();
        w.EndElement();
    }
    w.EndElement();

    WritePartList(w, file);

    const int nFirstMeasure = file.nMeasureStart;
    int i = 1;
    for (const auto& pStaff : file.vecStaves) {
        char szPart[16];
        std::snprintf(szPart, sizeof szPart, "P%d", i);
        w.StartElement("part");
        w.Attribute("id", szPart);
        WriteStaff(w, *pStaff, nFirstMeasure);
        // This has to follow WriteStaff, which fills m_plan for this staff; the next staff's turn
        // overwrites it.
        if (m_pNotes) AddStaffNotes(*m_pNotes, i, *pStaff, m_plan);
        w.EndElement();
        ++i;
    }

    w.EndElement();
    // The element calls return nothing, so a failed write shows only here, as does an element left
    // open.
    return w.Close();
}

void XMLSaver::WriteStaff(XMLWriter& w, const CStaff& staff, int nFirstMeasure) {
    // The bar rests come first because both the divisions and the plan are worked out from them.
    FindBarRests(staff.vecObjs, m_barRests);
    m_plan.Build(staff, ComputeDivisions(staff, m_barRests), nFirstMeasure, m_pitch.Start(),
                 m_barRests);
    // Slurs, ties and accidentals start afresh on every staff; the clef and key go on.
    m_pitch.ResetAlterations();
    // A new note writer for each staff keeps slurs and ties from running into the next, while
    // m_pitch outlives it and carries clef and key on.
    NoteWriter notes(m_pitch);
    MeasureWriter measures(staff, m_plan, notes);
    const std::vector<PlannedMeasure>& planned = m_plan.Measures();
    for (size_t k = 0; k < planned.size(); ++k) measures.WriteMeasure(w, planned[k], k == 0);
}
