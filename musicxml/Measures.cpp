// The measures of one staff, written from its plan: each measure's start, voice 1 with what
// stands among its notes, voice 2, and its closing barline.

#include "model/Staff.h"
#include "musicxml/Durations.h"
#include "musicxml/XMLSaver.h"
#include "musicxml/XMLWriter.h"

#include <algorithm>
#include <iterator>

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

XMLSaver::StaffContext::StaffContext(const CStaff& s, const MeasurePlan& p, int nDiv)
    : staff(s), plan(p), nDivisions(nDiv), lyrics(s.vecSyllables) {}

// part/measure...: the whole staff, one measure per barline-delimited stretch with notes.
void XMLSaver::WriteStaff(XMLWriter& w, const CStaff& staff, int nFirstMeasure) {
    const int nDivisions = ComputeDivisions(staff);
    m_plan.Build(staff, nDivisions, nFirstMeasure, pitch.Start());
    StaffContext sc(staff, m_plan, nDivisions);
    nSlurNumber = 1;
    bSlurOpen = false;
    std::fill(std::begin(abTieAlterSet), std::end(abTieAlterSet), false);
    const std::vector<PlannedMeasure>& measures = m_plan.Measures();
    for (size_t k = 0; k < measures.size(); ++k) WriteMeasure(w, sc, measures[k], k == 0);
}

void XMLSaver::WriteMeasure(XMLWriter& w, StaffContext& sc, const PlannedMeasure& m, bool bFirst) {
    m_clock.Start();
    w.StartElement("measure");
    w.IntAttribute("number", m.nNumber);
    if (bFirst) {
        // Measure 0 is a pickup, shorter than its time signature and not counted as a bar.
        if (m.nNumber == 0) w.Attribute("implicit", "yes");
        w.StartElement("attributes");
        w.IntElement("divisions", sc.nDivisions);
        w.EndElement();
    } else {
        if (m.bSystemBreak) WriteSystemBreak(w);
        WriteBarlineSide(w, m.left, "left");
    }
    WriteVoice1(w, sc, m);
    if (m.bTwoVoices) WriteVoice2(w, sc, m);
    WriteBarlineSide(w, m.right, "right");
    w.EndElement();
    if (m.bClosedByBarline) {
        // The accidentals of the measure end with it.
        pitch.ResetAlterations();
        // A slur that crosses the barline must stop with the number it started with.
        if (!bSlurOpen) nSlurNumber = 1;
    }
}

void XMLSaver::WriteVoice1(XMLWriter& w, StaffContext& sc, const PlannedMeasure& m) {
    const ObjList& objs = sc.staff.vecObjs;
    const VoiceContext ctx{sc.nDivisions, m.bTwoVoices ? 1 : 0};
    size_t nInner = m.nInnerBegin;
    size_t nVoice2 = m.nVoice2Begin;
    for (size_t j = m.nBegin; j < m.nEnd; ++j) {
        const CObj& obj = *objs[j];
        const PlannedObject& planned = sc.plan.Object(j);
        switch (obj.nType) {
        case kObjClef: WriteClef(w, As<CClefObj>(obj)); continue;
        case kObjKeySig: WriteKeySig(w, As<CKeySigObj>(obj)); continue;
        case kObjBarLine: WriteInnerBarline(w, sc.plan.Inner(nInner++)); continue;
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
        switch (obj.nType) {
        case kObjNote: {
            const auto& note = As<CNoteObj>(obj);
            if (!m.bTwoVoices || IsUpperVoice(note))
                WriteNote(w, note, ctx, sc.lyrics, false, marks);
            else
                // A lower note of a two-voice measure: written in voice 2.
                TrackNote(note);
            break;
        }
        case kObjRest:
            if (planned.bBarRest)
                WriteRestLasting(w, As<CRestObj>(obj), planned.nEnd - planned.nStart, ctx, false,
                                 marks);
            else
                WriteRest(w, As<CRestObj>(obj), ctx, false, marks);
            break;
        case kObjNoteCM:
            WriteChord(w, As<CNoteCMObj>(obj), planned.btVoiceMix, ctx, sc.lyrics, marks);
            break;
        case kObjRestCM: {
            const auto& chord = As<CRestCMObj>(obj);
            const int nMix = planned.btVoiceMix;
            if (!m.bTwoVoices && (nMix == 1 || nMix == 2))
                WriteRestChordVoices(w, chord, planned, sc.plan.Voice2(nVoice2++), sc.nDivisions,
                                     marks);
            else
                WriteRestChord(w, chord, nMix, ctx, marks);
            break;
        }
        // Written or passed over above.
        case kObjClef:
        case kObjKeySig:
        case kObjBarLine:
        case kObjEnding:
        case kObjInstrument:
        case kObjTimeSig:
        case kObjTempo:
        case kObjDynamic:
        case kObjPedal:
        case kObjFlowDir:
        case kObjMPC:
        case kObjTempVar:
        case kObjDynVar:
        case kObjPerform:
        case kObjText: break;
        }
        m_clock.WroteUntil(planned.nEnd);
    }
}

// A barline before the first note of its measure: both its sides go into the measure.
void XMLSaver::WriteInnerBarline(XMLWriter& w, const InnerBarline& bar) {
    WriteBarlineSide(w, bar.right, "right");
    if (bar.bSystemBreak) WriteSystemBreak(w);
    WriteBarlineSide(w, bar.left, "left");
    if (!bSlurOpen) nSlurNumber = 1;
}

void XMLSaver::WriteRestChordVoices(XMLWriter& w, const CRestCMObj& chord,
                                    const PlannedObject& planned, const Voice2Element& lower,
                                    int nDivisions, NoteMarks& marks) {
    const int nMix = planned.btVoiceMix;
    WriteRestChordPart(w, chord, nMix, true, false, VoiceContext{nDivisions, 0}, marks);
    m_clock.WroteUntil(planned.nEnd);
    m_clock.BackTo(w, lower.nStart);
    WriteRestChordPart(w, chord, nMix, false, false, VoiceContext{nDivisions, 2}, marks);
    m_clock.WroteUntil(lower.nEnd);
    m_clock.MoveTo(w, planned.nEnd, 2);
}
