#pragma once
// The score's 8-bit strings and words, decoded to UTF-8 text.

#include <string>

class CInputStream;
class CSyllableLine;

// A run of bytes up to a 0 byte (consumed) or the end of the data. Decoded in the stream's
// character set, falling back to ISO-8859-1 when that fails or yields nothing.
std::string ReadString(CInputStream& in);
// ReadString, appended to the line as its next syllable; false, and the line as it was, when the
// string comes out empty.
bool ReadSyllable(CInputStream& in, CSyllableLine& line);
// A run of bytes up to a 0 or white-space byte (consumed) or the end of the data; the stream's
// character set only.
std::string ReadWord(CInputStream& in);
