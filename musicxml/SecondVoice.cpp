// Voice 2 of a two-voice measure, written after voice 1 from the measure's first note, rest or
// chord to its barline.

#include "model/Staff.h"
#include "musicxml/Durations.h"
#include "musicxml/XMLSaver.h"
#include "musicxml/XMLWriter.h"

void XMLSaver::WriteVoice2(XMLWriter& w, StaffContext& sc, const PlannedMeasure& m) {
    const VoiceContext ctx{sc.nDivisions, 2};
    m_clock.BackTo(w, 0);
    pitch.StartVoice(m.voice2Pitch);

    const ObjList& objs = sc.staff.vecObjs;
    size_t e = m.nVoice2Begin;
    for (size_t j = m.nFirstNote; j < m.nEnd; ++j) {
        const CObj& obj = *objs[j];
        const bool bElement = e < m.nVoice2Stop && sc.plan.Voice2(e).nObject == j;
        const ObjList* pMembers = nullptr;
        switch (obj.nType) {
        // Voice 2 sounds under the clef and key where it stands, as voice 1 did.
        case kObjClef: pitch.SetClef(static_cast<const CClefObj&>(obj)); continue;
        case kObjKeySig: pitch.SetKey(static_cast<const CKeySigObj&>(obj)); continue;
        case kObjNote: {
            const auto& note = static_cast<const CNoteObj&>(obj);
            if (!bElement) {
                // Upper notes sound in voice 1 but their accidentals hold here too.
                TrackNote(note);
                continue;
            }
            break;
        }
        case kObjNoteCM: pMembers = &static_cast<const CNoteCMObj&>(obj).vecMembers; break;
        case kObjRestCM: pMembers = &static_cast<const CRestCMObj&>(obj).vecMembers; break;
        case kObjBarLine:
        case kObjEnding:
        case kObjInstrument:
        case kObjTimeSig:
        case kObjTempo:
        case kObjDynamic:
        case kObjRest:
        case kObjPedal:
        case kObjFlowDir:
        case kObjMPC:
        case kObjTempVar:
        case kObjDynVar:
        case kObjPerform:
        case kObjText: continue;
        }
        if (!bElement) {
            // Voice 1's alone: its first member's accidental counts.
            if (!pMembers->empty() && pMembers->front()->nType == kObjNote)
                TrackNote(static_cast<const CNoteObj&>(*pMembers->front()));
            continue;
        }

        const Voice2Element& element = sc.plan.Voice2(e++);
        const int nMix = sc.plan.Object(j).btVoiceMix;
        m_clock.MoveTo(w, element.nStart, ctx.nVoice);
        if (obj.nType == kObjNote) {
            NoteMarks marks = MarksOf(sc.plan.Object(j));
            // The syllables belong to voice 1.
            WriteNote(w, static_cast<const CNoteObj&>(obj), ctx, false, marks);
        } else if (obj.nType == kObjRestCM && (nMix == 1 || nMix == 2)) {
            // Voice 1 had the upper part; this voice has the other.
            NoteMarks none;
            WriteRestChordPart(w, static_cast<const CRestCMObj&>(obj), nMix, false, true, ctx,
                               none);
        } else {
            WriteLowerNotes(w, *pMembers, ctx);
        }
        m_clock.WroteUntil(element.nEnd);
    }
    m_clock.MoveTo(w, m.nVoice2End, ctx.nVoice);
}
