// Fermatas: objects of their own in the score, marks on a note or barline in MusicXML.

#include "musicxml/XMLSaver.h"
#include "musicxml/XMLWriter.h"

namespace {

// The longest fermata line.
constexpr size_t kFermataRoom = 32;

} // namespace

// notations/fermata, barline/fermata
void XMLSaver::WriteFermata(XMLWriter::Run& run, FermataMark fermata) {
    if (fermata == FermataMark::kInverted)
        run.Lines("<fermata type=\"inverted\"/>\n");
    else
        run.Lines("<fermata type=\"upright\"/>\n");
}

void XMLSaver::WriteFermata(XMLWriter& w, FermataMark fermata) {
    XMLWriter::Run run(w, kFermataRoom);
    WriteFermata(run, fermata);
}
