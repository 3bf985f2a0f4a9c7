/*
 * Turns the numeric codes of score objects into the names and short texts of the log. Most getters
 * pass a constant table to NameOf, which uses the code as the index, so the order of a table is
 * the meaning of its codes. Key names are instead searched for by their exact step set, and the
 * text builders at the end assemble strings from bit fields.
 */
#include "reader/NameTables.h"

#include <array>

namespace {

// The index is the style. CBarLineObj::Dump prints a repeat count for style 5, "Local Repeat
// Close", so reordering would separate the two.
constexpr std::array<const char*, 8> kBarlineNames = {"Single",
                                                      "Double",
                                                      "Section Open",
                                                      "Section Close",
                                                      "Local Repeat Open",
                                                      "Local Repeat Close",
                                                      "Master Repeat Open",
                                                      "Master Repeat Close"};

// Ending 0 has no name.
constexpr std::array<const char*, 9> kEndingNames = {nullptr,      "1st ending", "2nd ending",
                                                     "3rd ending", "4th ending", "5th ending",
                                                     "6th ending", "7th ending", "Default Ending"};

constexpr std::array<const char*, 8> kDynamicNames = {"ppp", "pp", "p",  "mp",
                                                      "mf",  "f",  "ff", "fff"};

constexpr std::array<const char*, 2> kPedalNames = {"Pedal Release", "Pedal Down"};

constexpr std::array<const char*, 10> kFlowDirNames = {
    "Coda",         "Segno",        "Fine",      "To Coda",      "Da capo",
    "D.C. al Coda", "D.C. al Fine", "Dal Segno", "D.S. al Coda", "D.S. al Fine"};

// The leading spaces belong to the texts.
constexpr std::array<const char*, 9> kTempVarNames = {
    "Breath Mark", " Fermata",  " Accelerando", " Allargrando", " Rallentando",
    " Ritardando", " Ritenuto", " Rubato",      " Stringendo"};

constexpr std::array<const char*, 5> kDynVarNames = {"cresc", "decresc", "dim", "rfz", "sfz"};

// As the log has always shown them, leading spaces and the lost accent of "Piu" included.
constexpr std::array<const char*, 23> kPerformNames = {
    "Ad Libitum", "Animato",   " Cantabile", " Con brio", " Dolce",       " Espressivo",
    " Grazioso",  " Legato",   " Maestoso",  " Marcato",  " Meno Mosso",  "Poco a poco",
    " Pi?mosso",  " Semplice", " Simile",    " Solo",     " Sostenuto",   " Sotto Voce",
    " Staccato",  " Subito",   " Tenuto",    " Tutti",    " Volta Subito"};

// btSet is compared whole. In both tables each row keeps the bits of the row before and adds one,
// as 0x20, 0x24, 0x64 show, so a row's index is its number of sharps or flats.
struct KeyName {
    uint8_t btSet;
    const char* szName;
};

// Seven sharps are logged as "Db" and seven flats as "B", as the log has always named them.
constexpr std::array<KeyName, 8> kSharpKeys = {{{0x00, "C"},
                                                {0x20, "G"},
                                                {0x24, "D"},
                                                {0x64, "A"},
                                                {0x6C, "E"},
                                                {0x6D, "B"},
                                                {0x7D, "F#"},
                                                {0x7F, "Db"}}};
constexpr std::array<KeyName, 8> kFlatKeys = {{{0x00, "C"},
                                               {0x02, "F"},
                                               {0x12, "Bb"},
                                               {0x13, "Eb"},
                                               {0x1B, "Ab"},
                                               {0x5B, "Db"},
                                               {0x5F, "Gb"},
                                               {0x7F, "B"}}};

// Note values of the tempo bases by btBase / 2; other bases show as eighths.
constexpr std::array<const char*, 3> kTempoBaseValues = {"8", "4", "2"};

// Every code that the mask in PositionText lets through has an entry. Those without a sign are
// empty strings, not null, because the sign is joined to a std::string.
constexpr std::array<const char*, 8> kAccidentalSigns = {"#", "b", "n", "##", "bb", "", "", ""};

const char* KeyOf(const std::array<KeyName, 8>& keys, uint8_t btSet) {
    for (const KeyName& key : keys)
        if (key.btSet == btSet) return key.szName;
    // GetKeyName hands this null on, and the key signature's line then shows the raw sets.
    return nullptr;
}

} // namespace

const char* GetBarlineName(int nStyle) {
    return NameOf(kBarlineNames, nStyle, "invalid");
}
const char* GetEndingName(int nEnding) {
    return NameOf(kEndingNames, nEnding);
}
const char* GetDynamicName(int nCode) {
    return NameOf(kDynamicNames, nCode);
}
const char* GetPedalName(int nStyle) {
    return NameOf(kPedalNames, nStyle);
}
const char* GetFlowDirName(int nStyle) {
    return NameOf(kFlowDirNames, nStyle);
}
const char* GetTempVarName(int nStyle) {
    return NameOf(kTempVarNames, nStyle);
}
const char* GetDynVarName(int nStyle) {
    return NameOf(kDynVarNames, nStyle);
}
const char* GetPerformName(int nStyle) {
    return NameOf(kPerformNames, nStyle);
}

const char* GetKeyName(uint8_t btFlat, uint8_t btSharp) {
    // Flats and sharps together form no usual key.
    if (btFlat != 0) return btSharp != 0 ? nullptr : KeyOf(kFlatKeys, btFlat);
    return KeyOf(kSharpKeys, btSharp);
}

std::string DurationText(uint8_t btDuration, uint8_t btAttr4) {
    // Only the low four bits count, which keeps the shift within 0 to 15: code 2 gives "4", and
    // with 0x04 in btAttr4 "4.".
    std::string str = std::to_string(1 << (btDuration & 0x0F));
    // The double dot is tested first, so it wins when both bits are set.
    if (btAttr4 & 0x01)
        str += "..";
    else if (btAttr4 & 0x04)
        str += '.';
    return str;
}

std::string PositionText(int8_t btPos, uint8_t btAttr7) {
    // to_string takes the position as an int, so it comes out as a number and not a character:
    // code 1 with position -3 gives "b-3".
    return kAccidentalSigns[btAttr7 & 0x07] + std::to_string(btPos);
}

std::string TempoBaseText(uint8_t btBase) {
    // The low bit is the dot and the rest the index: 2 gives "4", 3 gives "4.", and 7, past the
    // table, gives "8.".
    std::string str = NameOf(kTempoBaseValues, btBase / 2, "8");
    if (btBase & 1) str += '.';
    return str;
}
