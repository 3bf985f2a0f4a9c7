#pragma once
// Writes a MusicXML partwise document for a score read into a CNWCFile.

#include "model/Objects.h"
#include "musicxml/LyricCursor.h"
#include "musicxml/MeasureClock.h"
#include "musicxml/PitchState.h"
#include "musicxml/XMLWriter.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class CNWCFile;
class CStaff;

class XMLSaver {
public:
    XMLSaver();
    virtual ~XMLSaver();

    // Writes the document into a sink; false when any write failed.
    bool Save(const wxString& strInput, XMLSink& sink, const CNWCFile& file, int nVersion);
    static const char* GetInstrumentName(int nProgram);

    // Measure loop and attributes.
    void WriteStaff(XMLWriter& w, const CStaff& staff, int nFirstMeasure);
    static int ComputeDivisions(const CStaff& staff);
    static int GetDivisionUnit(const CNoteObj& note);
    static int GetDivisionUnit(const CRestObj& rest);
    static int Lcm(int a, int b);
    void WriteClef(XMLWriter& w, const CClefObj& clef);
    void WriteKeySig(XMLWriter& w, const CKeySigObj& key);
    void WriteTimeSig(XMLWriter& w, const CTimeSigObj& time);

    // Barlines, repeats and endings. The objects after the barline are objs[nFrom..].
    void WriteBarline(XMLWriter& w, const CBarLineObj& bar, int& nMeasure, bool bMeasureHasNotes,
                      const ObjList& objs, size_t nFrom);
    static bool FindEnding(const ObjList& objs, size_t nFrom, wxString& strNumbers);
    void WriteEndingBar(XMLWriter& w, const CStaff& staff);

    // Notes and rests.
    static int GetDuration(const CNoteObj& note, int nDivisions);
    static int GetDuration(const CRestObj& rest, int nDivisions);
    void GetPitch(const CNoteObj& note, char& cStep, int& nAlter, int& nOctave);
    void GetRestDisplay(const CRestObj& rest, char& cStep, int& nOctave, bool& bOffPlace) const;
    static const char* GetTypeName(int nCode);
    // A note that takes its syllable from the cursor, and one that takes none.
    void WriteNote(XMLWriter& w, const CNoteObj& note, int nDivisions, LyricCursor& lyrics,
                   bool bInChord);
    void WriteNote(XMLWriter& w, const CNoteObj& note, int nDivisions, bool bInChord);
    void WriteRest(XMLWriter& w, const CRestObj& rest, int nDivisions, bool bInChord);

    // Chords and voices.
    static bool IsUpperVoice(const CNoteObj& note);
    static int GetVoiceMix(const ObjList& members);
    static int FindLayer(const CStaff& staff, size_t nIndex);
    void TrackNote(const CNoteObj& note);
    void WriteChord(XMLWriter& w, const CNoteCMObj& chord, int nDivisions, LyricCursor& lyrics);
    void WriteRestChord(XMLWriter& w, const CRestCMObj& chord, int nDivisions);
    static int GetChordDuration(const ObjList& members, int nDivisions);
    // What an object adds to voice 1 (of a two-voice measure, or to the only voice).
    static int GetVoice1Advance(const CObj& obj, int nDivisions, bool bTwoVoices);
    // Voice 2 of the measure whose first note, rest or chord is objs[nStart], after a backup
    // over voice 1.
    void WriteLayer(XMLWriter& w, const CStaff& staff, int nDivisions, int nStart);

    // Directions.
    static int GetQuarterTempo(const CTempoObj& tempo);
    void WriteTempo(XMLWriter& w, const CTempoObj& tempo);
    void WriteDynamic(XMLWriter& w, const CDynamicObj& dyn);
    void WritePedal(XMLWriter& w, const CPedalObj& pedal);
    void WriteText(XMLWriter& w, const CTextObj& text);
    void WriteFlowDir(XMLWriter& w, const CFlowDirObj& flow);
    // The tempo words (styles 2 to 8); a fermata (style 1) waits for its note.
    void WriteTempVar(XMLWriter& w, const CTempVarObj& var);
    void WriteDynVar(XMLWriter& w, const CDynVarObj& var);
    void WritePerform(XMLWriter& w, const CPerformObj& perform);

    // Fermatas and breath marks: tempo variances that MusicXML writes on a note or barline.
    void WaitForFermata(const CTempVarObj& var);
    // A breath mark among objs[nFrom..] before the next note, rest, chord or barline.
    static bool FindBreathMark(const ObjList& objs, size_t nFrom);

    // Writer state that carries from object to object; the pitch state also across staves.
    int nXmlVersion = 256;
    PitchState pitch;
    int nSlurNumber = 1;
    int nVoice = 0;
    wxString strEnding;
    MeasureClock clock;
    WaitingMarks marks;

private:
    // The whole document, closing the writer at the end.
    bool WriteDocument(XMLWriter& w, const wxString& strInput, const CNWCFile& file, int nVersion);
    // What the measure loop keeps while it walks one staff.
    struct StaffPass {
        StaffPass(const CStaff& s, int nDiv, int nFirstMeasure);
        const CStaff& staff;
        const int nDivisions;
        int nMeasure;
        LyricCursor lyrics;
        bool bMeasureHasNotes = false;
        // The first note, rest or chord of a two-voice measure; -1 in a one-voice measure.
        int nLayerStart = -1;
    };
    // The objects of the measure loop that need more than their own element writer.
    void StartMeasureNotes(StaffPass& pass, size_t nIndex);
    void WriteMeasureChange(XMLWriter& w, StaffPass& pass, const CBarLineObj& bar, size_t nIndex);
    void WriteStaffNote(XMLWriter& w, StaffPass& pass, const CNoteObj& note, size_t nIndex);
    void WriteStaffRest(XMLWriter& w, StaffPass& pass, const CRestObj& rest, size_t nIndex);
    void WriteStaffChord(XMLWriter& w, StaffPass& pass, const CNoteCMObj& chord, size_t nIndex);
    void WriteStaffRestChord(XMLWriter& w, StaffPass& pass, const CRestCMObj& chord, size_t nIndex);

    // The parts of a note that use the writer's state.
    void WritePitch(XMLWriter::Run& run, const CNoteObj& note);
    void WriteNotations(XMLWriter& w, const CNoteObj& note, bool bInChord);
    void WriteSlur(XMLWriter::Run& run, const CNoteObj& note, int nSlur);
    void WriteLyrics(XMLWriter& w, LyricCursor& lyrics);
    // How far a note moves its voice: grace notes take no time.
    static int GetTimeAdvance(const CNoteObj& note, int nDivisions);
    // Rest chords whose notes all lie in one voice stand for two voices: the rest and the notes.
    void WriteRestChordParts(XMLWriter& w, const CRestCMObj& chord, int nMix, int nDivisions);
    int WriteMemberNotes(XMLWriter& w, const ObjList& members, int nDivisions);
    // The lower notes of a split chord, as one chord in voice 2.
    void WriteLowerNotes(XMLWriter& w, const ObjList& members, int nDivisions);
    void TrackMemberNotes(const ObjList& members);
    // How far a rest chord moves voice 1 of a two-voice measure.
    static int GetRestChordAdvance(const CRestCMObj& chord, int nDivisions);
    // The waiting fermata goes on a note written now without chord, in voice 1 or the only one.
    bool TakesFermata(bool bInChord) const;
    // notations/fermata or barline/fermata; the fermata waits no more.
    void WriteFermata(XMLWriter& w);
    void WriteFermata(XMLWriter::Run& run);

    // The clef offset of a clef object; unknown clefs keep the one in force.
    void SetClefShift(const CClefObj& clef);
    // The key's alterations, in force from here on in the measure.
    void SetKeyAlterations(const CKeySigObj& key);
    // The pitch state at the first note of a two-voice measure: its second pass starts from it and
    // follows the clef and key changes it passes.
    PitchState layerPitch;

    // Alteration of the latest note with the tie-start bit at each pitch position of the staff.
    int8_t abtTieAlter[kPitchPositions] = {};
    bool abTieAlterSet[kPitchPositions] = {};
    // A slur start has been written on this staff and no stop since.
    bool bSlurOpen = false;
};
