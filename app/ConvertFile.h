#pragma once

#include <wx/string.h>

// Converts one input: reads the score (and writes its log when asked), then writes the MusicXML
// file beside it. Returns 0 on success, otherwise a non-zero status; reports the outcome on
// standard error.
int ConvertFile(const wxString& strInput, bool bWriteLog);
