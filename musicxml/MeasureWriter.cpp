// The measures of one staff, written from its plan: each measure's start, voice 1 with what
// stands among its notes, voice 2, and its closing barline.

#include "musicxml/MeasureWriter.h"

#include "model/Staff.h"
#include "musicxml/Attributes.h"
#include "musicxml/Barlines.h"
#include "musicxml/Directions.h"
#include "musicxml/Durations.h"
#include "musicxml/NoteWriter.h"
#include "musicxml/XMLWriter.h"

namespace {

template <class T> const T& As(const CObj& obj) {
    return static_cast<const T&>(obj);
}

// measure/print: the score starts a new system here.
void WriteSystemBreak(XMLWriter& w) {
    w.StartElement("print");
    w.Attribute("new-system", "yes");
    w.EndElement();
}

} // namespace

MeasureWriter::MeasureWriter(const CStaff& staff, const MeasurePlan& plan, NoteWriter& notes)
    : m_staff(staff), m_plan(plan), m_nDivisions(plan.Divisions()), m_notes(notes),
      m_lyrics(staff.vecSyllables) {}

void MeasureWriter::WriteMeasure(XMLWriter& w, const PlannedMeasure& m, bool bFirst) {
    m_clock.Start();
    w.StartElement("measure");
    w.IntAttribute("number", m.nNumber);
    if (bFirst) {
        // Measure 0 is a pickup, shorter than its time signature and not counted as a bar.
        if (m.nNumber == 0) w.Attribute("implicit", "yes");
        w.StartElement("attributes");
        w.IntElement("divisions", m_nDivisions);
        w.EndElement();
    } else {
        if (m.bSystemBreak) WriteSystemBreak(w);
        WriteBarlineSide(w, m.left, "left");
    }
    WriteVoice1(w, m);
    if (m.bTwoVoices) WriteVoice2(w, m);
    WriteBarlineSide(w, m.right, "right");
    w.EndElement();
    if (m.bClosedByBarline) {
        // The accidentals of the measure end with it.
        m_notes.Pitch().ResetAlterations();
        m_notes.ResetSlurNumber();
    }
}

void MeasureWriter::WriteVoice1(XMLWriter& w, const PlannedMeasure& m) {
    const ObjList& objs = m_staff.vecObjs;
    const VoiceContext ctx{m_nDivisions, m.bTwoVoices ? 1 : 0};
    size_t nInner = m.nInnerBegin;
    for (size_t j = m.nBegin; j < m.nEnd; ++j) {
        const CObj& obj = *objs[j];
        const PlannedObject& planned = m_plan.Object(j);
        switch (obj.nType) {
        case kObjClef: WriteClef(w, As<CClefObj>(obj), m_notes.Pitch()); continue;
        case kObjKeySig: WriteKeySig(w, As<CKeySigObj>(obj), m_notes.Pitch()); continue;
        case kObjBarLine: WriteInnerBarline(w, m_plan.Inner(nInner++)); continue;
        case kObjTimeSig: WriteTimeSig(w, As<CTimeSigObj>(obj)); continue;
        case kObjTempo: WriteTempo(w, As<CTempoObj>(obj)); continue;
        case kObjDynamic: WriteDynamic(w, As<CDynamicObj>(obj)); continue;
        case kObjPedal: WritePedal(w, As<CPedalObj>(obj)); continue;
        case kObjFlowDir: WriteFlowDir(w, As<CFlowDirObj>(obj)); continue;
        case kObjTempVar: WriteTempVar(w, As<CTempVarObj>(obj)); continue;
        case kObjDynVar: WriteDynVar(w, As<CDynVarObj>(obj)); continue;
        case kObjPerform: WritePerform(w, As<CPerformObj>(obj)); continue;
        case kObjText: WriteText(w, As<CTextObj>(obj)); continue;
        case kObjNote:
        case kObjRest:
        case kObjNoteCM:
        case kObjRestCM: break;
        case kObjEnding:
        case kObjInstrument:
        case kObjMPC:
            // Endings are planned with the barlines; instrument changes and controllers are not
            // converted.
            continue;
        }

        NoteMarks marks = MarksOf(planned);
        m_clock.MoveTo(w, planned.nStart, ctx.nVoice);
        // Only notes, rests and chords come this far.
        if (obj.nType == kObjNote) {
            const auto& note = As<CNoteObj>(obj);
            if (!m.bTwoVoices || IsUpperVoice(note))
                m_notes.WriteNote(w, note, ctx, m_lyrics, false, marks);
            else
                // A lower note of a two-voice measure: written in voice 2.
                m_notes.TrackNote(note);
        } else if (obj.nType == kObjRest) {
            if (planned.bBarRest)
                m_notes.WriteRestLasting(w, As<CRestObj>(obj), planned.nEnd - planned.nStart, ctx,
                                         false, marks);
            else
                m_notes.WriteRest(w, As<CRestObj>(obj), ctx, false, marks);
        } else if (obj.nType == kObjNoteCM) {
            const auto& chord = As<CNoteCMObj>(obj);
            if (m.bTwoVoices && IsLowerChord(chord.vecMembers))
                // A chord of the lower voice: written in voice 2.
                m_notes.TrackMemberNotes(chord.vecMembers);
            else
                m_notes.WriteChord(w, chord, planned.btVoiceMix, ctx, m_lyrics, marks);
        } else {
            m_notes.WriteRestChord(w, As<CRestCMObj>(obj), planned.btVoiceMix, ctx, marks);
        }
        m_clock.WroteUntil(planned.nEnd);
    }
}

// A barline before the first note of its measure: both its sides go into the measure.
void MeasureWriter::WriteInnerBarline(XMLWriter& w, const InnerBarline& bar) {
    WriteBarlineSide(w, bar.right, "right");
    if (bar.bSystemBreak) WriteSystemBreak(w);
    WriteBarlineSide(w, bar.left, "left");
    m_notes.ResetSlurNumber();
}
