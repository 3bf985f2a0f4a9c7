#pragma once
// The character set tables of the WebAssembly build (written by MakeCharsetTables.cpp from the
// build machine's iconv), which TableIconv.cpp reads.

#include <cstdint>

// A character of two bytes that a row does not hold: key lead << 8 | trail, one or two code
// points.
struct WideEntry {
    int nKey;
    int nCount;
    uint32_t aCodes[2];
};

struct CharsetTable {
    const char* const* pNames; // the names that read this table, ended by nullptr
    // Per byte: its code point, kTableInvalid, or kTableLead for the first byte of a pair.
    const uint32_t* pSingle;
    // Per lead byte, 256 code points by the second byte (0: refused, 0xFFFF: in pWide).
    const uint16_t* const* pRows;
    const WideEntry* pWide; // ended by nKey -1
};

constexpr uint32_t kTableInvalid = 0xFFFFFFFF;
constexpr uint32_t kTableLead = 0xFFFFFFFE;

// Ended by an entry without names.
extern const CharsetTable kCharsetTables[];
