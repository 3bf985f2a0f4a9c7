#pragma once
// How each clef code is written and where it puts the pitch positions.

#include <array>
#include <cstddef>
#include <cstdint>

struct ClefForm {
    const char* szSign;
    int nLine;
    int nOctaveChange; // 0: no clef-octave-change element
    int16_t nShift;    // pitch offset; -1 keeps the previous clef's
};

// By nClef; unknown codes take the last row. The offset puts the middle line where the clef
// says: B4 (treble), D3 (bass), C4 (alto), B3 (treble an octave lower).
inline constexpr std::array<ClefForm, 5> kClefForms = {{
    {"G", 2, 0, 0},
    {"F", 4, 0, 12},
    {"C", 3, 0, 6},
    {"G", 2, -1, 7},
    {"G", 2, 0, -1},
}};

inline const ClefForm& ClefFormOf(int16_t nClef) {
    return kClefForms[nClef >= 0 && nClef < 4 ? static_cast<size_t>(nClef) : 4];
}
