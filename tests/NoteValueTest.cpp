// The one decoding of a note's or rest's value: what the type, dots, time modification,
// duration, time advance and division unit all come from.

#include "musicxml/NoteValue.h"
#include "model/Objects.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct ValueCase {
    const char* szName;
    uint8_t btDuration;
    uint8_t btAttr2; // bits 2 and 3: the triplet code
    uint8_t btAttr4; // bit 0: double dot, bit 2: dot
    uint8_t btAttr5; // bit 5: grace
    int nCode;
    int nDots;
    bool bTriplet;
    int64_t nNum; // the length in whole notes, as GetLength gives it
    int64_t nDen;
    int nUnit;
    int nDuration; // at 48 divisions per quarter note
};

constexpr ValueCase kCases[] = {
    {"whole", 0x00, 0x00, 0x00, 0x00, 0, 0, false, 1, 1, 1, 192},
    {"quarter, high bits ignored", 0x12, 0x00, 0x00, 0x00, 2, 0, false, 1, 4, 4, 48},
    {"dotted eighth", 0x03, 0x00, 0x04, 0x00, 3, 1, false, 3, 16, 16, 36},
    {"double dot wins", 0x02, 0x00, 0x05, 0x00, 2, 2, false, 7, 16, 16, 84},
    {"double-dotted half", 0x01, 0x00, 0x01, 0x00, 1, 2, false, 7, 8, 8, 168},
    {"triplet start eighth", 0x03, 0x04, 0x00, 0x00, 3, 0, true, 2, 24, 12, 16},
    {"triplet stop quarter", 0x02, 0x0C, 0x00, 0x00, 2, 0, true, 2, 12, 6, 32},
    {"triplet whole, odd unit", 0x00, 0x08, 0x00, 0x00, 0, 0, true, 2, 3, 3, 128},
    {"dotted triplet quarter", 0x02, 0x04, 0x04, 0x00, 2, 1, true, 6, 24, 12, 48},
    {"64th floors", 0x06, 0x04, 0x00, 0x00, 6, 0, true, 2, 192, 96, 2},
    {"code 15, double dot", 0x0F, 0x00, 0x01, 0x00, 15, 2, false, 7, 131072, 131072, 0},
};

TEST(NoteValue, DecodesEveryPartOfTheValue) {
    for (const ValueCase& c : kCases) {
        SCOPED_TRACE(c.szName);
        for (bool bRest : {false, true}) {
            CNoteObj note(nullptr);
            CRestObj rest(nullptr);
            for (NoteBytes* p : {static_cast<NoteBytes*>(&note), static_cast<NoteBytes*>(&rest)}) {
                p->btDuration = c.btDuration;
                p->btAttr2 = c.btAttr2;
                p->btAttr4 = c.btAttr4;
            }
            const NoteValue value = bRest ? GetNoteValue(rest) : GetNoteValue(note);
            EXPECT_EQ(value.Code(), c.nCode);
            EXPECT_EQ(value.Dots(), c.nDots);
            EXPECT_EQ(value.IsTriplet(), c.bTriplet);
            EXPECT_FALSE(value.IsGrace());
            int64_t nNum = 0;
            int64_t nDen = 0;
            value.GetLength(nNum, nDen);
            EXPECT_EQ(nNum, c.nNum);
            EXPECT_EQ(nDen, c.nDen);
            EXPECT_EQ(value.Unit(), c.nUnit);
            EXPECT_EQ(GetDuration(value, 48), c.nDuration);
            EXPECT_EQ(GetTimeAdvance(value, 48), c.nDuration);
        }
    }
}

// The grace bit makes a note take no time, and leaves its written value as it is; a rest with the
// same bit set is no grace note.
TEST(NoteValue, GraceNotesTakeNoTime) {
    CNoteObj note(nullptr);
    note.btDuration = 3;
    note.btAttr5 = 0x20;
    const NoteValue grace = GetNoteValue(note);
    EXPECT_TRUE(grace.IsGrace());
    EXPECT_EQ(GetDuration(grace, 4), 2);
    EXPECT_EQ(GetTimeAdvance(grace, 4), 0);
    CRestObj rest(nullptr);
    rest.btDuration = 3;
    rest.btAttr5 = 0x20;
    EXPECT_FALSE(GetNoteValue(rest).IsGrace());
    EXPECT_EQ(GetTimeAdvance(GetNoteValue(rest), 4), 2);
}

// Divisions beyond what any staff yields saturate instead of wrapping.
TEST(NoteValue, HugeDivisionsClamp) {
    CRestObj rest(nullptr);
    rest.btAttr4 = 0x01; // a double-dotted whole
    EXPECT_EQ(GetDuration(GetNoteValue(rest), 1 << 30), INT32_MAX);
}

} // namespace
