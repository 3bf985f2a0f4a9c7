// Where the model's bytes live: the score's arena, the member lists in it, and lyric lines held as
// one text with the ends of their syllables.

#include "model/Arena.h"
#include "model/NWCFile.h"
#include "model/Objects.h"
#include "model/Staff.h"
#include "model/SyllableLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Pieces of every size from tiny to larger than a block stay aligned, apart and writable.
TEST(ArenaTest, PiecesAreAlignedAndApart) {
    CArena arena;
    std::vector<std::pair<uintptr_t, size_t>> pieces;
    size_t nTotal = 0;
    const size_t kSizes[] = {1, 3, 8, 24, 40, 72, 1000, 70000, size_t{3} << 20, 5};
    for (int nRound = 0; nRound < 200; ++nRound) {
        for (size_t n : kSizes) {
            if (n > 100000 && nRound % 50 != 0) continue;
            const size_t nAlign = size_t{1} << (nRound % 5); // 1 to 16
            auto* p = static_cast<char*>(arena.Allocate(n, nAlign));
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % nAlign, 0u);
            std::memset(p, nRound, n);
            pieces.emplace_back(reinterpret_cast<uintptr_t>(p), n);
            nTotal += n;
        }
    }
    std::sort(pieces.begin(), pieces.end());
    for (size_t i = 1; i < pieces.size(); ++i)
        ASSERT_LE(pieces[i - 1].first + pieces[i - 1].second, pieces[i].first);
    EXPECT_EQ(arena.BytesUsed(), nTotal);
    EXPECT_GE(arena.BytesReserved(), nTotal);
}

TEST(ArenaTest, ObjectsOfADocumentLiveInItsArenaAndHandMadeOnesOnTheHeap) {
    CNWCFile file;
    auto pStaff = std::make_unique<CStaff>(&file);
    auto* pChord = file.arena.New<CNoteCMObj>(pStaff.get());
    pChord->bInArena = true;
    {
        // Members in the arena's memory, and one made by hand on the heap; each is destroyed
        // through the chord, the bytes of the first go with the arena.
        ObjList vecMembers{ArenaAllocator<ObjPtr>(&file.arena)};
        auto* pText = file.arena.New<CTextObj>(pStaff.get());
        pText->bInArena = true;
        pText->strText = std::string(100, 'x'); // a heap string that the destructor must release
        vecMembers.emplace_back(pText);
        vecMembers.push_back(std::make_unique<CNoteObj>(pStaff.get()));
        pChord->vecMembers = std::move(vecMembers);
    }
    EXPECT_EQ(pChord->vecMembers.size(), 2u);
    EXPECT_GT(file.arena.BytesUsed(), sizeof(CNoteCMObj) + sizeof(CTextObj));
    pStaff->vecObjs.emplace_back(pChord);
    // Leak and sanitizer checks see the rest: every string and heap object goes, nothing twice.
    pStaff->vecObjs.clear();
}

TEST(SyllableLineTest, SyllablesAreSpansOfTheJoinedLine) {
    CSyllableLine line;
    EXPECT_TRUE(line.empty());
    for (const char* sz : {"Hel", "-lo", " - dear ", "w\u00F6rld"}) line.Append(sz);
    line.ShrinkToFit();
    EXPECT_EQ(line.Text(), "Hel-lo - dear w\u00F6rld");
    ASSERT_EQ(line.size(), 4u);
    EXPECT_EQ(line[0].ToString(), "Hel");
    EXPECT_EQ(line[2].ToString(), " - dear ");
    EXPECT_EQ(line[3].length(), 6u); // UTF-8 bytes
    EXPECT_EQ(line, (std::vector<std::string>{"Hel", "-lo", " - dear ", "w\u00F6rld"}));
    EXPECT_FALSE(line == (std::vector<std::string>{"Hel", "-lo", " - dear", " w\u00F6rld"}));
}

} // namespace
