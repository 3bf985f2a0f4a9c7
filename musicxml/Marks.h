#pragma once
// The marks that wait in the score for the next note or barline (fermatas, breath marks) and land
// on it in MusicXML, as the plan says where.

#include "musicxml/MeasurePlan.h"
#include "musicxml/XMLWriter.h"

#include <algorithm>
#include <cstddef>

// The marks the plan lands on the object being written: the first element it writes without a
// chord element takes them (a breath mark only a note, a fermata only outside voice 2).
struct NoteMarks {
    FermataMark fermata = FermataMark::kNone;
    bool bBreathMark = false;
    // The syllable the note takes is sung on over the notes after it.
    bool bExtend = false;
};

// The marks the plan lands on an object.
inline NoteMarks MarksOf(const PlannedObject& planned) {
    NoteMarks marks;
    if (planned.btMarks & kMarkFermata)
        marks.fermata =
            planned.btMarks & kMarkFermataInverted ? FermataMark::kInverted : FermataMark::kUpright;
    marks.bBreathMark = (planned.btMarks & kMarkBreath) != 0;
    marks.bExtend = (planned.btMarks & kMarkMelisma) != 0;
    return marks;
}

// notations/fermata or barline/fermata, and the room of its line in a run.
inline constexpr char kFermataUpright[] = "<fermata type=\"upright\"/>\n";
inline constexpr char kFermataInverted[] = "<fermata type=\"inverted\"/>\n";
inline constexpr size_t kFermataRoom =
    std::max(RunRoom::Of(kFermataUpright), RunRoom::Of(kFermataInverted));
void WriteFermata(XMLWriter& w, FermataMark fermata);
void WriteFermata(XMLWriter::Run& run, FermataMark fermata);
