#pragma once
// The versions at which object records change their layout. The record readers and their log
// lines ask the same predicates, each true "from version X on".

#include "model/NWCFile.h"

#include <cstdint>

// From 1.55 a rest keeps its offset in a word of its own; before, btAttr5 doubles as the offset.
inline bool HasRestOffsetWord(int16_t nVersion) {
    return nVersion >= kVersion155;
}

// From 1.70 every record starts with the common byte, the marks store their position and
// placement first, and the instrument and controller records reach their full length.
inline bool HasLayout170(int16_t nVersion) {
    return nVersion >= kVersion170;
}

// From 2.00 the instrument record names its instrument.
inline bool HasInstrumentName(int16_t nVersion) {
    return nVersion >= kVersion200;
}

// What follows the eight bytes of a note or chord head.
enum class NoteTail {
    kOld,        // 1.30 to 1.70: the old tail bytes
    kNone,       // 1.75: nothing
    kStemLength, // from 2.00: a stem length byte when btAttr7 announces one
};

inline NoteTail NoteTailOf(int16_t nVersion) {
    if (nVersion >= kVersion200) return NoteTail::kStemLength;
    if (nVersion >= kVersion175) return NoteTail::kNone;
    return NoteTail::kOld;
}
