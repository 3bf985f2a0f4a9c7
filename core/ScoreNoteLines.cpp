/*
 * Formats the findings collected for each staff as lines of text, staff by staff in the order
 * given. A staff with nothing to report adds nothing, so the result can be empty.
 */
#include "core/ScoreNoteLines.h"

#include "core/EscapedName.h"

#include <string>

namespace {

std::string Counted(size_t n, const char* szOne, const char* szMany) {
    return std::to_string(n) + " " + (n == 1 ? szOne : szMany);
}

} // namespace

std::string ScoreNoteLines(const std::string& strShownInput, const std::vector<StaffNotes>& notes) {
    std::string str;
    for (const StaffNotes& staff : notes) {
        // Only the staff's name is escaped here; the input's name must arrive already escaped.
        const std::string strStaff = strShownInput + " : staff " + std::to_string(staff.nStaff) +
                                     " \"" + EscapedName(staff.strName) + "\"";
        for (const MeasureNote& m : staff.vecMeasures)
            str += strStaff + ", measure " + std::to_string(m.nMeasure) + ": voice " +
                   std::to_string(m.nVoice) + " lasts " + m.strLasts + " in " + m.strTime + ".\n";
        std::string strLeftOut;
        // Two changes and one controller event give "2 instrument changes and 1 MIDI controller
        // event are not converted."; when both counts are zero the text stays empty and no line is
        // written.
        if (staff.nInstrumentChanges > 0)
            strLeftOut =
                Counted(staff.nInstrumentChanges, "instrument change", "instrument changes");
        if (staff.nControllers > 0)
            strLeftOut +=
                (strLeftOut.empty() ? "" : " and ") +
                Counted(staff.nControllers, "MIDI controller event", "MIDI controller events");
        // One form for every count, so that a search for the line finds all of them.
        if (!strLeftOut.empty()) str += strStaff + ": " + strLeftOut + " are not converted.\n";
        for (const int nClef : staff.vecTrebleClefs)
            str += strStaff + ": clef code " + std::to_string(nClef) +
                   " is written as a treble clef.\n";
    }
    return str;
}
