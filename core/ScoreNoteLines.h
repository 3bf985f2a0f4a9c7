#pragma once
// The lines --notes writes for a saved score, before its outcome line.

#include "musicxml/ScoreNotes.h"

#include <string>
#include <vector>

// For each staff: its measure lines in measure order, the line of what is not converted, its
// clef lines. strShownInput is the input's name as the outcome line shows it.
std::string ScoreNoteLines(const std::string& strShownInput, const std::vector<StaffNotes>& notes);
