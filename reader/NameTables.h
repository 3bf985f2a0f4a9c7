#pragma once
// Names and short texts that the log shows for object fields. A code without a name gives
// "unknown" ("invalid" for barline styles).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The name at nIndex, or szFallback for an index outside the table or without a name.
template <size_t N>
const char* NameOf(const std::array<const char*, N>& names, int nIndex,
                   const char* szFallback = "unknown") {
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= N || !names[nIndex]) return szFallback;
    return names[nIndex];
}

const char* GetBarlineName(int nStyle); // btStyle & 0x7F
const char* GetEndingName(int nEnding);
// nCode is the low five bits of a dynamic's btStyle; 8 to 31 have no name.
const char* GetDynamicName(int nCode);
const char* GetPedalName(int nStyle);
const char* GetFlowDirName(int nStyle);
const char* GetTempVarName(int nStyle);
const char* GetDynVarName(int nStyle);
const char* GetPerformName(int nStyle);
// The key's name, or null when the step sets form no usual key.
const char* GetKeyName(uint8_t btFlat, uint8_t btSharp);

// 1 << duration code, then ".." for a double dot or "." for a single dot.
std::string DurationText(uint8_t btDuration, uint8_t btAttr4);
// The accidental's sign (none for codes 5 to 7) followed by the signed position.
std::string PositionText(int8_t btPos, uint8_t btAttr7);
// The beat unit of a tempo mark as a note value, "." for the dotted units.
std::string TempoBaseText(uint8_t btBase);
