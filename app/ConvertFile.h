#pragma once

#include <wx/string.h>

class CNWCFile;
class COutputFile;

// MusicXML 1.0: major version in the high byte, minor version in the low byte.
constexpr int kMusicXmlVersion = 0x0100;

// Converts one input: reads the score (and writes its log when asked), then writes the MusicXML
// file beside it. Returns 0 on success, otherwise a non-zero status; reports the outcome on
// standard error.
int ConvertFile(const wxString& strInput, bool bWriteLog);
// The same, with the output and the log named strBase + "xml" and strBase + "txt" (their folder
// must exist).
int ConvertFile(const wxString& strInput, bool bWriteLog, const wxString& strBase);

// The input name without its last three characters: the accepted names end in "nwc" in some
// letter case, and the dot stays.
wxString BaseOfInput(const wxString& strInput);

// Writes the document's MusicXML into the created output file, as every conversion does, and
// finishes the file without putting it in place: false when any write failed (reported).
bool WriteMusicXml(const wxString& strInput, const CNWCFile& file, COutputFile& out,
                   int nVersion = kMusicXmlVersion);
