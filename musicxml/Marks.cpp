// Fermatas: objects of their own in the score, marks on a note or barline in MusicXML.

#include "musicxml/XMLSaver.h"
#include "musicxml/XMLWriter.h"

// notations/fermata, barline/fermata
void XMLSaver::WriteFermata(XMLWriter::Run& run, FermataMark fermata) {
    if (fermata == FermataMark::kInverted)
        run.Lines(kFermataInverted);
    else
        run.Lines(kFermataUpright);
}

void XMLSaver::WriteFermata(XMLWriter& w, FermataMark fermata) {
    XMLWriter::Run run(w, kFermataRoom);
    WriteFermata(run, fermata);
}
