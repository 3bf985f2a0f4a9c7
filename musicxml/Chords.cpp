// Chords and rest chords in the voice being written.

#include "musicxml/NoteWriter.h"

#include "model/NoteBits.h"
#include "musicxml/Durations.h"
#include "musicxml/XMLWriter.h"

namespace {

// Turns the members of a chord or rest chord into consecutive notes and rests for one voice. In a
// two-voice measure the voice mix (1 upper, 2 lower, 3 both) decides which members this pass
// writes. Notes left to the other voice still go through TrackNote in member order, so pitch
// reading sees them in either pass.
inline bool IsRest(const CObj& obj) {
    return obj.nType == kObjRest || obj.nType == kObjRestCM;
}

} // namespace

// The five results are dropped; the call is made only for what GetPitch carries from one note to
// the next.
void NoteWriter::TrackNote(const CNoteObj& note) {
    char cStep;
    int nAlter;
    int nOctave;
    bool bCourtesy;
    GetPitch(note, cStep, nAlter, nOctave, bCourtesy);
}

void NoteWriter::TrackMemberNotes(const ObjList& members) {
    for (const auto& pMember : members)
        if (pMember->nType == kObjNote) TrackNote(static_cast<const CNoteObj&>(*pMember));
}

void NoteWriter::WriteChord(XMLWriter& w, const CNoteCMObj& chord, int nMix,
                            const VoiceContext& ctx, LyricCursor& lyrics, NoteMarks& marks) {
    bool bFirst = true;
    for (const auto& pMember : chord.vecMembers) {
        if (IsRest(*pMember)) {
            // Rests of a chord stand on their own.
            WriteRest(w, static_cast<const CRestObj&>(*pMember), ctx, false, marks);
            continue;
        }
        if (pMember->nType != kObjNote) continue;
        const auto& note = static_cast<const CNoteObj&>(*pMember);
        const bool bUpper = IsUpperVoice(note);
        // Only a split chord in a numbered voice is filtered: with mix 3, voice 1 writes the upper
        // notes and voice 2 the lower ones. Voice 0 writes them all.
        if (ctx.nVoice == 0 || nMix != 3 || (bUpper && ctx.nVoice == 1) ||
            (!bUpper && ctx.nVoice == 2)) {
            // Only the first note written gets the lyric cursor, so a chord takes at most one
            // syllable.
            if (bFirst)
                WriteNote(w, note, ctx, lyrics, false, marks);
            else
                WriteNote(w, note, ctx, true, marks);
            bFirst = false;
        } else {
            TrackNote(note);
        }
    }
}

void NoteWriter::WriteMemberNotes(XMLWriter& w, const ObjList& members, const VoiceContext& ctx,
                                  NoteMarks& marks) {
    bool bFirst = true;
    for (const auto& pMember : members) {
        if (pMember->nType != kObjNote) continue;
        WriteNote(w, static_cast<const CNoteObj&>(*pMember), ctx, !bFirst, marks);
        bFirst = false;
    }
}

void NoteWriter::WriteRestChord(XMLWriter& w, const CRestCMObj& chord, int nMix,
                                const VoiceContext& ctx, NoteMarks& marks) {
    // In voice 1 of a two-voice measure only the upper part is written here.
    if (ctx.nVoice == 1 && (nMix == 1 || nMix == 2)) {
        WriteRestChordPart(w, chord, nMix, true, ctx, marks);
        return;
    }
    WriteRest(w, chord, ctx, false, marks);
    for (const auto& pMember : chord.vecMembers) {
        if (pMember->nType == kObjNote) {
            const auto& note = static_cast<const CNoteObj&>(*pMember);
            // The lower notes of a split rest chord are voice 2's alone.
            if (ctx.nVoice == 1 && nMix == 3 && !IsUpperVoice(note)) {
                TrackNote(note);
                continue;
            }
            WriteNote(w, note, ctx, true, marks);
        } else if (IsRest(*pMember)) {
            WriteRest(w, static_cast<const CRestObj&>(*pMember), ctx, false, marks);
        }
    }
}

void NoteWriter::WriteRestChordPart(XMLWriter& w, const CRestCMObj& chord, int nMix, bool bUpper,
                                    const VoiceContext& ctx, NoteMarks& marks) {
    // Mix 2 means the notes are lower, so the rest is the upper part; mix 1 is the reverse. Mix 1
    // with bUpper false gives false == false, so the rest is written.
    const bool bRestPart = (nMix == 2) == bUpper;
    if (!bRestPart) {
        WriteMemberNotes(w, chord.vecMembers, ctx, marks);
        return;
    }
    TrackMemberNotes(chord.vecMembers);
    WriteRest(w, chord, ctx, false, marks);
}

void NoteWriter::WriteLowerNotes(XMLWriter& w, const ObjList& members, const VoiceContext& ctx,
                                 NoteMarks& marks) {
    bool bFirst = true;
    for (const auto& pMember : members) {
        if (pMember->nType != kObjNote) continue;
        const auto& note = static_cast<const CNoteObj&>(*pMember);
        if (IsUpperVoice(note)) {
            TrackNote(note);
            continue;
        }
        // Skipped upper notes leave bFirst set: for members up, down, down, the first lower note
        // starts the chord and the second joins it.
        WriteNote(w, note, ctx, !bFirst, marks);
        bFirst = false;
    }
}
