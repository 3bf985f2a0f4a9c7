// Fermatas and breath marks: objects of their own in the score, marks on a note or barline in
// MusicXML.

#include "musicxml/XMLSaver.h"
#include "musicxml/XMLWriter.h"

namespace {

// Tempo variance codes that become marks (the others are words).
enum : int {
    kTempVarBreathMark = 0,
    kTempVarFermata = 1,
};

// The longest fermata line.
constexpr size_t kFermataRoom = 32;

} // namespace

// A later fermata replaces one still waiting.
void XMLSaver::WaitForFermata(const CTempVarObj& var) {
    if (var.btStyle != kTempVarFermata) return;
    marks.bFermata = true;
    // From the middle line down the fermata is drawn upside down, under the staff.
    marks.bFermataInverted = var.btPos >= 0;
}

bool XMLSaver::TakesFermata(bool bInChord) const {
    return marks.bFermata && !bInChord && nVoice != 2;
}

// notations/fermata, barline/fermata
void XMLSaver::WriteFermata(XMLWriter::Run& run) {
    if (marks.bFermataInverted)
        run.Lines("<fermata type=\"inverted\"/>\n");
    else
        run.Lines("<fermata type=\"upright\"/>\n");
    marks.bFermata = false;
}

void XMLSaver::WriteFermata(XMLWriter& w) {
    XMLWriter::Run run(w, kFermataRoom);
    WriteFermata(run);
}

bool XMLSaver::FindBreathMark(const ObjList& objs, size_t nFrom) {
    for (size_t i = nFrom; i < objs.size(); ++i) {
        const CObj& obj = *objs[i];
        switch (obj.nType) {
        case kObjBarLine:
        case kObjNote:
        case kObjRest:
        case kObjNoteCM:
        case kObjRestCM: return false;
        case kObjTempVar:
            if (static_cast<const CTempVarObj&>(obj).btStyle == kTempVarBreathMark) return true;
            break;
        default: break;
        }
    }
    return false;
}
