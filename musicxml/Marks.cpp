// Fermatas: objects of their own in the score, marks on a note or barline in MusicXML.

#include "musicxml/Marks.h"

// notations/fermata, barline/fermata
void WriteFermata(XMLWriter::Run& run, FermataMark fermata) {
    if (fermata == FermataMark::kInverted)
        run.Lines(kFermataInverted);
    else
        run.Lines(kFermataUpright);
}

void WriteFermata(XMLWriter& w, FermataMark fermata) {
    XMLWriter::Run run(w, kFermataRoom);
    WriteFermata(run, fermata);
}
