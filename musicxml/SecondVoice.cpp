// Voice 2 of a two-voice measure, written after voice 1 from the measure's first note, rest or
// chord to its barline.

#include "musicxml/MeasureWriter.h"

#include "model/Staff.h"
#include "musicxml/Durations.h"
#include "musicxml/NoteWriter.h"
#include "musicxml/XMLWriter.h"

void MeasureWriter::WriteVoice2(XMLWriter& w, const PlannedMeasure& m) {
    const VoiceContext ctx{m_nDivisions, 2};
    m_clock.BackTo(w, 0);
    PitchState& pitch = m_notes.Pitch();
    pitch.StartVoice(m.voice2Pitch);

    const ObjList& objs = m_staff.vecObjs;
    size_t e = m.nVoice2Begin;
    for (size_t j = m.nFirstNote; j < m.nEnd; ++j) {
        const CObj& obj = *objs[j];
        const bool bElement = e < m.nVoice2Stop && m_plan.Voice2(e).nObject == j;
        const ObjList* pMembers = nullptr;
        // Voice 2 sounds under the clef and key where it stands, as voice 1 did.
        if (obj.nType == kObjClef) {
            pitch.SetClef(static_cast<const CClefObj&>(obj));
            continue;
        }
        if (obj.nType == kObjKeySig) {
            pitch.SetKey(static_cast<const CKeySigObj&>(obj));
            continue;
        }
        if (obj.nType == kObjNote) {
            if (!bElement) {
                // Upper notes sound in voice 1 but their accidentals hold here too.
                m_notes.TrackNote(static_cast<const CNoteObj&>(obj));
                continue;
            }
        } else if (obj.nType == kObjNoteCM) {
            pMembers = &static_cast<const CNoteCMObj&>(obj).vecMembers;
        } else if (obj.nType == kObjRestCM) {
            pMembers = &static_cast<const CRestCMObj&>(obj).vecMembers;
        } else {
            continue;
        }
        if (!bElement) {
            // Voice 1's alone: its first member's accidental counts.
            if (!pMembers->empty() && pMembers->front()->nType == kObjNote)
                m_notes.TrackNote(static_cast<const CNoteObj&>(*pMembers->front()));
            continue;
        }

        const Voice2Element& element = m_plan.Voice2(e++);
        const int nMix = m_plan.Object(j).btVoiceMix;
        m_clock.MoveTo(w, element.nStart, ctx.nVoice);
        if (obj.nType == kObjNote) {
            NoteMarks marks = MarksOf(m_plan.Object(j));
            // The syllables belong to voice 1.
            m_notes.WriteNote(w, static_cast<const CNoteObj&>(obj), ctx, false, marks);
        } else if (obj.nType == kObjRestCM && (nMix == 1 || nMix == 2)) {
            // Voice 1 had the upper part; this voice has the other.
            NoteMarks none;
            m_notes.WriteRestChordPart(w, static_cast<const CRestCMObj&>(obj), nMix, false, ctx,
                                       none);
        } else {
            // A chord of the lower voice keeps its breath mark, as a lower single note does; a
            // split chord's went to its upper notes in voice 1.
            NoteMarks marks = nMix == 3 ? NoteMarks() : MarksOf(m_plan.Object(j));
            m_notes.WriteLowerNotes(w, *pMembers, ctx, marks);
        }
        m_clock.WroteUntil(element.nEnd);
    }
    m_clock.MoveTo(w, m.nVoice2End, ctx.nVoice);
}
