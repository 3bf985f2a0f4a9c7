#pragma once
// The score's 8-bit strings and words, decoded to text.

#include <wx/strconv.h>
#include <wx/string.h>

#include <memory>

class CInputStream;
class CSyllableLine;

// Converter for every 8-bit string of a score: the system default unless --charset chose another.
// Set before the first conversion and only read afterwards.
extern wxMBConv* g_pLyricConv;

// A conversion's own copy of g_pLyricConv, used by the string readers of this thread while it
// lives, so that conversions running at once share no converter state.
class CConversionCharset {
public:
    CConversionCharset();
    ~CConversionCharset();
    CConversionCharset(const CConversionCharset&) = delete;
    CConversionCharset& operator=(const CConversionCharset&) = delete;

private:
    std::unique_ptr<wxMBConv> m_pConv;
    wxMBConv* m_pOuter;
};

// A run of bytes up to a 0 byte (consumed) or the end of the data. Decoded with g_pLyricConv,
// falling back to ISO-8859-1 when that fails or yields nothing.
wxString ReadString(CInputStream& in);
// ReadString, appended to the line as its next syllable; false, and the line as it was, when the
// string comes out empty.
bool ReadSyllable(CInputStream& in, CSyllableLine& line);
// A run of bytes up to a 0 or white-space byte (consumed) or the end of the data; g_pLyricConv
// only.
wxString ReadWord(CInputStream& in);
