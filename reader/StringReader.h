#pragma once
// The score's 8-bit strings and words, decoded to text.

#include <wx/string.h>

class CInputStream;
class wxMBConv;

// Converter for every 8-bit string of a score: the system default unless --charset chose another.
extern wxMBConv* g_pLyricConv;

// A run of bytes up to a 0 byte (consumed) or the end of the data. Decoded with g_pLyricConv,
// falling back to ISO-8859-1 when that fails or yields nothing.
wxString ReadString(CInputStream& in);
// A run of bytes up to a 0 or white-space byte (consumed) or the end of the data; g_pLyricConv
// only.
wxString ReadWord(CInputStream& in);
