#pragma once
// The note writer: notes, rests and chords (NoteWriter.cpp, Chords.cpp) in the voice being written,
// with the state that carries from one note to the next. The pitch state is the document's,
// lent to the note writer of each staff; what else it holds lasts one staff.

#include "model/Obj.h"
#include "model/Objects.h"
#include "musicxml/LyricCursor.h"
#include "musicxml/Marks.h"
#include "musicxml/PitchState.h"
#include "musicxml/XMLWriter.h"

#include <cstdint>

// Where a note or rest is written: the part's divisions, and the voice (0 in a one-voice
// measure, which writes no voice elements).
struct VoiceContext {
    int nDivisions;
    int nVoice;
};

class NoteWriter {
public:
    // The notes of one staff, spelled in the pitch state given, which they change.
    explicit NoteWriter(PitchState& pitchState) : pitch(pitchState) {}

    PitchState& Pitch() { return pitch; }

    // Notes and rests.
    // bCourtesy: the note's accidental gives the alteration already in force (by the key or an
    // earlier accidental of the measure).
    void GetPitch(const CNoteObj& note, char& cStep, int& nAlter, int& nOctave, bool& bCourtesy);
    void GetRestDisplay(const CRestObj& rest, char& cStep, int& nOctave, bool& bOffPlace) const;
    // A note that takes its syllable from the cursor, and one that takes none.
    void WriteNote(XMLWriter& w, const CNoteObj& note, const VoiceContext& ctx, LyricCursor& lyrics,
                   bool bInChord, NoteMarks& marks);
    void WriteNote(XMLWriter& w, const CNoteObj& note, const VoiceContext& ctx, bool bInChord,
                   NoteMarks& marks);
    void WriteRest(XMLWriter& w, const CRestObj& rest, const VoiceContext& ctx, bool bInChord,
                   NoteMarks& marks);
    // A rest that lasts nDuration: its value's, or its bar's for a bar rest.
    void WriteRestLasting(XMLWriter& w, const CRestObj& rest, int nDuration,
                          const VoiceContext& ctx, bool bInChord, NoteMarks& marks);
    // A barline passed: a slur that crosses it must stop with the number it started with, any
    // other slur starts again from 1.
    void ResetSlurNumber() {
        if (!bSlurOpen) nSlurNumber = 1;
    }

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
    // part when the notes are all lower. The notes are written in the other pass of the
    // two-voice measure, so that with the rest only their accidentals count here.
    void WriteRestChordPart(XMLWriter& w, const CRestCMObj& chord, int nMix, bool bUpper,
                            const VoiceContext& ctx, NoteMarks& marks);
    // The lower notes of a split chord or of a chord of the lower voice, as one chord in voice 2.
    void WriteLowerNotes(XMLWriter& w, const ObjList& members, const VoiceContext& ctx,
                         NoteMarks& marks);
    // The accidentals of a chord's notes, written in the other pass of a two-voice measure.
    void TrackMemberNotes(const ObjList& members);

private:
    // The parts of a note that use the writer's state.
    bool WritePitch(XMLWriter::Run& run, const CNoteObj& note);
    void WriteNotations(XMLWriter& w, const CNoteObj& note, const VoiceContext& ctx, bool bInChord,
                        NoteMarks& marks);
    void WriteSlur(XMLWriter::Run& run, const CNoteObj& note, int nSlur);
    void WriteLyrics(XMLWriter& w, LyricCursor& lyrics, bool bExtend);
    // The member notes of a rest chord as one chord.
    void WriteMemberNotes(XMLWriter& w, const ObjList& members, const VoiceContext& ctx,
                          NoteMarks& marks);

    PitchState& pitch;
    // Alteration of the latest note with the tie-start bit at each pitch position of the staff.
    int8_t abtTieAlter[kPitchPositions] = {};
    bool abTieAlterSet[kPitchPositions] = {};
    int nSlurNumber = 1;
    // A slur start has been written on this staff and no stop since.
    bool bSlurOpen = false;
};
