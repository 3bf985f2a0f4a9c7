#pragma once

#include <wx/string.h>

// Converts one input: reads the score (and writes its log when asked), then writes the MusicXML
// file beside it. Returns 0 on success, otherwise a non-zero status; reports the outcome on
// standard error.
int ConvertFile(const wxString& strInput, bool bWriteLog);
// The same, with the output and the log named strBase + "xml" and strBase + "txt" (their folder
// must exist). With bNotes a saved score's notes (what to check) come before its outcome line,
// and *pbWithNotes tells whether it had any.
int ConvertFile(const wxString& strInput, bool bWriteLog, const wxString& strBase,
                bool bNotes = false, bool* pbWithNotes = nullptr);

// The input name without its last three characters: the accepted names end in "nwc" in some
// letter case, and the dot stays.
wxString BaseOfInput(const wxString& strInput);
