#pragma once
// The musicxml folder turns a score read into a CNWCFile into a MusicXML 1.0 partwise document.
// Staff by staff the flow is:
//   CStaff -> MeasurePlan (MeasurePlan.h): what each measure holds, its voices and their times,
//             its barlines and where the waiting marks land, worked out before anything is written
//          -> the writers below, measure by measure from the plan, one per kind of element
//             (attributes, notes and rests, chords and voices, barlines, directions)
//          -> XMLWriter (XMLWriter.h): elements as UTF-8 lines -> XMLSink: the output file.
// XMLSaver drives the document: its frame, the part list, and one part per staff.

#include "model/Objects.h"
#include "musicxml/LyricCursor.h"
#include "musicxml/MeasureClock.h"
#include "musicxml/MeasurePlan.h"
#include "musicxml/PitchState.h"
#include "musicxml/ScoreNotes.h"
#include "musicxml/XMLWriter.h"

#include <wx/string.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class CNWCFile;
class CStaff;

// Where a note or rest is written: the part's divisions, and the voice (0 in a one-voice
// measure, which writes no voice elements).
struct VoiceContext {
    int nDivisions;
    int nVoice;
};

// The marks the plan lands on the object being written: the first element it writes without a
// chord element takes them (a breath mark only a note, a fermata only outside voice 2).
struct NoteMarks {
    FermataMark fermata = FermataMark::kNone;
    bool bBreathMark = false;
};

class XMLSaver {
public:
    XMLSaver();
    virtual ~XMLSaver();

    // Writes the document into a sink; false when any write failed.
    bool Save(const wxString& strInput, XMLSink& sink, const CNWCFile& file, int nVersion);
    static const char* GetInstrumentName(int nProgram);
    // Save adds the notes of every staff that has any (ScoreNotes.h) to vecNotes.
    void CollectNotes(std::vector<StaffNotes>& vecNotes) { m_pNotes = &vecNotes; }

    // The measures of one part, from its plan.
    void WriteStaff(XMLWriter& w, const CStaff& staff, int nFirstMeasure);

    // Attributes.
    void WriteClef(XMLWriter& w, const CClefObj& clef);
    void WriteKeySig(XMLWriter& w, const CKeySigObj& key);
    static void WriteTimeSig(XMLWriter& w, const CTimeSigObj& time);

    // Barlines: one side of a barline, "left" or "right"; an empty side writes nothing.
    static void WriteBarlineSide(XMLWriter& w, const BarlineSide& side, const char* szLocation);

    // Notes and rests.
    void GetPitch(const CNoteObj& note, char& cStep, int& nAlter, int& nOctave);
    void GetRestDisplay(const CRestObj& rest, char& cStep, int& nOctave, bool& bOffPlace) const;
    static const char* GetTypeName(int nCode);
    // A note that takes its syllable from the cursor, and one that takes none.
    void WriteNote(XMLWriter& w, const CNoteObj& note, const VoiceContext& ctx, LyricCursor& lyrics,
                   bool bInChord, NoteMarks& marks);
    void WriteNote(XMLWriter& w, const CNoteObj& note, const VoiceContext& ctx, bool bInChord,
                   NoteMarks& marks);
    void WriteRest(XMLWriter& w, const CRestObj& rest, const VoiceContext& ctx, bool bInChord,
                   NoteMarks& marks);

    // Chords and voices; nMix is the voice mix of the chord's members.
    void TrackNote(const CNoteObj& note);
    // The notes of the chord that belong to the voice being written; only the first takes a
    // syllable.
    void WriteChord(XMLWriter& w, const CNoteCMObj& chord, int nMix, const VoiceContext& ctx,
                    LyricCursor& lyrics, NoteMarks& marks);
    // The rest chord in voice 1 or the only voice: its rest and notes, or its upper part when it
    // stands for two voices.
    void WriteRestChord(XMLWriter& w, const CRestCMObj& chord, int nMix, const VoiceContext& ctx,
                        NoteMarks& marks);
    // One part of a rest chord that stands for two voices (mix 1 or 2): the rest is the upper
    // part when the notes are all lower. bNotesElsewhere: the notes are written in the other
    // pass of a two-voice measure, so that only their accidentals count here.
    void WriteRestChordPart(XMLWriter& w, const CRestCMObj& chord, int nMix, bool bUpper,
                            bool bNotesElsewhere, const VoiceContext& ctx, NoteMarks& marks);
    // The lower notes of a split chord, as one chord in voice 2.
    void WriteLowerNotes(XMLWriter& w, const ObjList& members, const VoiceContext& ctx);

    // Directions.
    static int GetQuarterTempo(const CTempoObj& tempo);
    void WriteTempo(XMLWriter& w, const CTempoObj& tempo);
    void WriteDynamic(XMLWriter& w, const CDynamicObj& dyn);
    void WritePedal(XMLWriter& w, const CPedalObj& pedal);
    void WriteText(XMLWriter& w, const CTextObj& text);
    void WriteFlowDir(XMLWriter& w, const CFlowDirObj& flow);
    // The tempo words (styles 2 to 8); breath marks and fermatas land on notes and barlines.
    void WriteTempVar(XMLWriter& w, const CTempVarObj& var);
    void WriteDynVar(XMLWriter& w, const CDynVarObj& var);
    void WritePerform(XMLWriter& w, const CPerformObj& perform);

    // notations/fermata or barline/fermata, and the room of its line in a run.
    static constexpr char kFermataUpright[] = "<fermata type=\"upright\"/>\n";
    static constexpr char kFermataInverted[] = "<fermata type=\"inverted\"/>\n";
    static constexpr size_t kFermataRoom =
        std::max(RunRoom::Of(kFermataUpright), RunRoom::Of(kFermataInverted));
    static void WriteFermata(XMLWriter& w, FermataMark fermata);
    static void WriteFermata(XMLWriter::Run& run, FermataMark fermata);

    // Writer state that carries from object to object; the pitch state also across staves.
    int nXmlVersion = 256;
    PitchState pitch;
    int nSlurNumber = 1;

private:
    // A rest that lasts nDuration: its value's, or its bar's for a bar rest.
    void WriteRestLasting(XMLWriter& w, const CRestObj& rest, int nDuration,
                          const VoiceContext& ctx, bool bInChord, NoteMarks& marks);
    // The whole document, closing the writer at the end.
    bool WriteDocument(XMLWriter& w, const wxString& strInput, const CNWCFile& file, int nVersion);
    // What the measure writers share while they write one staff.
    struct StaffContext {
        StaffContext(const CStaff& s, const MeasurePlan& p, int nDiv);
        const CStaff& staff;
        const MeasurePlan& plan;
        const int nDivisions;
        LyricCursor lyrics;
    };
    void WriteMeasure(XMLWriter& w, StaffContext& sc, const PlannedMeasure& m, bool bFirst);
    // Voice 1 (or the only voice) of a measure, with everything else that stands among its notes.
    void WriteVoice1(XMLWriter& w, StaffContext& sc, const PlannedMeasure& m);
    // measure/backup, then voice 2 of a two-voice measure.
    void WriteVoice2(XMLWriter& w, StaffContext& sc, const PlannedMeasure& m);
    void WriteInnerBarline(XMLWriter& w, const InnerBarline& bar);
    // A rest chord standing for two voices in a one-voice measure: a short two-voice stretch of
    // its own, after which the measure goes on where the upper part ends.
    void WriteRestChordVoices(XMLWriter& w, const CRestCMObj& chord, const PlannedObject& planned,
                              const Voice2Element& lower, int nDivisions, NoteMarks& marks);

    // The parts of a note that use the writer's state.
    void WritePitch(XMLWriter::Run& run, const CNoteObj& note);
    void WriteNotations(XMLWriter& w, const CNoteObj& note, const VoiceContext& ctx, bool bInChord,
                        NoteMarks& marks);
    void WriteSlur(XMLWriter::Run& run, const CNoteObj& note, int nSlur);
    void WriteLyrics(XMLWriter& w, LyricCursor& lyrics);
    // The member notes of a rest chord as one chord.
    void WriteMemberNotes(XMLWriter& w, const ObjList& members, const VoiceContext& ctx,
                          NoteMarks& marks);
    void TrackMemberNotes(const ObjList& members);

    MeasurePlan m_plan;
    MeasureClock m_clock;
    std::vector<StaffNotes>* m_pNotes = nullptr;
    // Alteration of the latest note with the tie-start bit at each pitch position of the staff.
    int8_t abtTieAlter[kPitchPositions] = {};
    bool abTieAlterSet[kPitchPositions] = {};
    // A slur start has been written on this staff and no stop since.
    bool bSlurOpen = false;
};

// The marks the plan lands on an object.
inline NoteMarks MarksOf(const PlannedObject& planned) {
    NoteMarks marks;
    if (planned.btMarks & kMarkFermata)
        marks.fermata =
            planned.btMarks & kMarkFermataInverted ? FermataMark::kInverted : FermataMark::kUpright;
    marks.bBreathMark = (planned.btMarks & kMarkBreath) != 0;
    return marks;
}
