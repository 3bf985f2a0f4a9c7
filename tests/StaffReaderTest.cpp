// One staff read straight from its bytes: strings, the header record of every version, lyric
// blocks, the object count and where the next staff begins.

#include "ScoreBuilder.h"
#include "TestSupport.h"
#include "model/NWCFile.h"
#include "model/Staff.h"
#include "reader/CharsetDecoder.h"
#include "reader/InputStream.h"
#include "reader/LogFile.h"
#include "reader/MessageLines.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using sb::Bytes;
using ts::Hex8;

// What one staff read left behind, together with the layout of the file it was read from. The
// staff is constructed with a raw pointer to the document, so pDoc is declared before pStaff:
// members are destroyed in reverse order, and the document outlives the staff. Both sit on the
// heap, so moving a result does not change their addresses.
struct ReadResult {
    bool bOk = false;
    std::string strErr;
    std::string strLog; // without the byte-order mark
    int64_t nEnd = -1;  // stream position after Load
    sb::Layout layout;
    std::unique_ptr<CNWCFile> pDoc = std::make_unique<CNWCFile>();
    std::unique_ptr<CStaff> pStaff;
};

// CStaff::Load on the first staff of the score, from its first byte. nCut, when given, ends the
// file there.
ReadResult ReadStaff(const sb::Score& score, size_t nCut = SIZE_MAX) {
    // The layout is filled from the complete file before any cut, so a test can compare reported
    // offsets with positions that may lie beyond the shortened data.
    ReadResult r;
    Bytes bytes = score.Build(&r.layout);
    // The default nCut is SIZE_MAX, which is not smaller than any real size, so the file then
    // stays whole. A cut beyond the end is ignored too.
    if (nCut < bytes.size()) bytes.resize(nCut);
    const CCharsetDecoder decoder("");
    CMessageLines messages;
    CInputStream in(bytes.data(), bytes.size(), decoder, messages);
    EXPECT_TRUE(in.Seek(static_cast<int64_t>(r.layout.staves.at(0).start)));
    CLogFile log(true);
    // Reading starts at the staff, past the file header, so nothing sets the version from the
    // bytes. It has to be in the document before Load runs.
    r.pDoc->nVersion = static_cast<int16_t>(score.nVersion);
    r.pStaff = std::make_unique<CStaff>(r.pDoc.get());
    r.bOk = r.pStaff->Load(in, log);
    r.strErr = messages.Text();
    r.nEnd = in.Tell();
    // The UTF-8 byte-order mark is three bytes long. If the log held fewer than three bytes,
    // substr would throw and the test would fail here.
    r.strLog = log.Text().substr(3);
    return r;
}

// ---- Header record ----

// Every header field, named once, so that a table can say which versions store it.
enum Field {
    // The values index kFieldNames, so both lists must keep the same order. nInfo41 and nInfo43
    // are left out because they depend on the lyrics as well as the version; the header test
    // checks them separately.
    fEndingBar,
    fInfo1,
    fInfo2,
    fChannel,
    fInfo4,
    fInfo5,
    fInfo6,
    fInfo7,
    fInfo8,
    fPatch,
    fInfo12,
    fInfo13,
    fInfo21,
    fInfo23,
    fInfo25,
    fInfo27,
    fInfo28,
    fInfo30,
    fInfo32,
    fInfo34,
    fInfo36,
    fInfo37,
    // Not a field: it gives the size of the name table and the end of the loop over the fields.
    kFieldCount
};

// Used for failure traces only. The array size catches surplus names, but a name left out would
// leave a null pointer at the end.
const char* const kFieldNames[kFieldCount] = {
    "btEndingBar", "btInfo1", "btInfo2",  "btChannel", "btInfo4",  "btInfo5", "btInfo6", "btInfo7",
    "btInfo8",     "btPatch", "btInfo12", "btInfo13",  "nInfo21",  "nInfo23", "nInfo25", "btInfo27",
    "nInfo28",     "nInfo30", "nInfo32",  "nInfo34",   "btInfo36", "nInfo37"};

// The value of a field as a list of numbers (arrays element by element).
std::vector<int> Value(const sb::StaffHeader& h, Field f) {
    // Bytes and words widen to int, so one comparison serves fields of any width. For the arrays,
    // the iterator pair cannot convert to int, so the braces choose the range constructor: btInfo8
    // yields three elements, not two.
    switch (f) {
    case fEndingBar: return {h.btEndingBar};
    case fInfo1: return {h.btInfo1};
    case fInfo2: return {h.btInfo2};
    case fChannel: return {h.btChannel};
    case fInfo4: return {h.btInfo4};
    case fInfo5: return {h.btInfo5};
    case fInfo6: return {h.btInfo6};
    case fInfo7: return {h.btInfo7};
    case fInfo8: return {h.btInfo8.begin(), h.btInfo8.end()};
    case fPatch: return {h.btPatch};
    case fInfo12: return {h.btInfo12};
    case fInfo13: return {h.btInfo13.begin(), h.btInfo13.end()};
    case fInfo21: return {h.nInfo21};
    case fInfo23: return {h.nInfo23};
    case fInfo25: return {h.nInfo25};
    case fInfo27: return {h.btInfo27};
    case fInfo28: return {h.nInfo28};
    case fInfo30: return {h.nInfo30};
    case fInfo32: return {h.nInfo32};
    case fInfo34: return {h.nInfo34};
    case fInfo36: return {h.btInfo36};
    case fInfo37: return {h.nInfo37};
    case kFieldCount: break;
    }
    // Reached only for kFieldCount or a value outside the enum.
    return {};
}

std::vector<int> Value(const CStaff& s, Field f) {
    // Must mirror the overload for the builder's header case by case, since the test compares the
    // two results. Signedness shows as well: 0xF758 in nInfo34 is expected as 63320, and a signed
    // 16-bit member would give -2216.
    switch (f) {
    case fEndingBar: return {s.btEndingBar};
    case fInfo1: return {s.btInfo1};
    case fInfo2: return {s.btInfo2};
    case fChannel: return {s.btChannel};
    case fInfo4: return {s.btInfo4};
    case fInfo5: return {s.btInfo5};
    case fInfo6: return {s.btInfo6};
    case fInfo7: return {s.btInfo7};
    case fInfo8: return {std::begin(s.btInfo8), std::end(s.btInfo8)};
    case fPatch: return {s.btPatch};
    case fInfo12: return {s.btInfo12};
    case fInfo13: return {std::begin(s.btInfo13), std::end(s.btInfo13)};
    case fInfo21: return {s.nInfo21};
    case fInfo23: return {s.nInfo23};
    case fInfo25: return {s.nInfo25};
    case fInfo27: return {s.btInfo27};
    case fInfo28: return {s.nInfo28};
    case fInfo30: return {s.nInfo30};
    case fInfo32: return {s.nInfo32};
    case fInfo34: return {s.nInfo34};
    case fInfo36: return {s.btInfo36};
    case fInfo37: return {s.nInfo37};
    case kFieldCount: break;
    }
    return {};
}

// Every field different from every other and from the skipped bytes, so a field read from the
// wrong place shows.
sb::StaffHeader DistinctHeader() {
    // The two bytes of each word differ as well, so swapped byte order shows: nInfo21 holds 0x4142
    // and would come out as 0x4241. nInfo34 has its top bit set to catch a sign extension.
    sb::StaffHeader h;
    h.btEndingBar = 3, h.btInfo1 = 0x11, h.btInfo2 = 0x12, h.btChannel = 9;
    h.btInfo4 = 0x14, h.btInfo5 = 0x15, h.btInfo6 = 0x16, h.btInfo7 = 0x17;
    h.btInfo8 = {0x21, 0x22, 0x23};
    h.btPatch = 73, h.btInfo12 = 0x2C;
    h.btInfo13 = {0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38};
    h.nInfo21 = 0x4142, h.nInfo23 = 0x4344, h.nInfo25 = 0x4546;
    h.btInfo27 = 0x47;
    h.nInfo28 = 0x5152, h.nInfo30 = 0x5354, h.nInfo32 = 0x5556, h.nInfo34 = 0xF758;
    h.btInfo36 = 0x61, h.nInfo37 = 0x6263;
    h.nInfo41 = 0x7172, h.nInfo43 = 0x7374;
    return h;
}

// One version's header record. nRecordSize counts bytes up to where nInfo41 would start, including
// skipped bytes and the lyric count. In 2.00 the stored fields take 39 bytes and the count two,
// which makes 41.
struct RecordCase {
    uint16_t nVersion;
    size_t nRecordSize;
    // Used as a set: the order says nothing about the position in the record.
    std::vector<Field> vecStored;
};

// These take 19 bytes and the lyric count two, so 7 of the 28 bytes in a 1.30 record are skipped
// ones.
const std::vector<Field> k130Fields = {fEndingBar, fInfo1,  fChannel, fInfo5,  fInfo7,
                                       fPatch,     fInfo21, fInfo23,  fInfo25, fInfo28,
                                       fInfo32,    fInfo34, fInfo36};
const std::vector<Field> k150Fields = {fEndingBar, fInfo1,  fInfo2,  fChannel, fInfo4,  fInfo5,
                                       fInfo6,     fInfo7,  fInfo8,  fPatch,   fInfo21, fInfo23,
                                       fInfo25,    fInfo28, fInfo30, fInfo32,  fInfo34, fInfo36};

// Takes the list by value, so the caller's list stays unchanged and can be the base for several
// versions.
std::vector<Field> With(std::vector<Field> v, std::initializer_list<Field> more) {
    v.insert(v.end(), more);
    return v;
}

// Each list from 1.55 on extends the one before it. The sizes do not grow in step with the fields,
// because the number of skipped bytes changes: 1.70 stores the same fields as 1.55 in one byte
// more, and 1.75 adds the two-byte nInfo37 but grows by only one.
std::vector<RecordCase> RecordCases() {
    const std::vector<Field> v155 = With(k150Fields, {fInfo12});
    const std::vector<Field> v175 = With(v155, {fInfo37});
    const std::vector<Field> v200 = With(v175, {fInfo13, fInfo27});
    return {
        {sb::V130, 28, k130Fields}, {sb::V150, 30, k150Fields}, {sb::V155, 31, v155},
        {sb::V170, 32, v155},       {sb::V175, 33, v175},       {sb::V200, 41, v200},
        {sb::V201, 41, v200},
    };
}

// A linear search is enough for lists this short.
bool Stores(const RecordCase& c, Field f) {
    for (Field g : c.vecStored)
        if (g == f) return true;
    return false;
}

TEST(StaffReader, HeaderRecordOfEveryVersion) {
    for (const RecordCase& c : RecordCases()) {
        for (bool bLyrics : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "version " << c.nVersion << (bLyrics ? " lyrics" : ""));
            sb::Score score(c.nVersion);
            sb::Staff& staff = score.AddStaff("Name");
            staff.Filler(0xEE); // skipped bytes must not land in any field
            staff.header = DistinctHeader();
            if (bLyrics) staff.Lyrics({"la"});
            const ReadResult r = ReadStaff(score);
            ASSERT_TRUE(r.bOk) << r.strErr;
            EXPECT_EQ(r.strErr, "");
            const sb::StaffLayout& l = r.layout.staves[0];
            EXPECT_EQ(r.nEnd, static_cast<int64_t>(l.end));
            // Despite the name this is a byte count: nInfo41 and nInfo43 are two words of two
            // bytes each. They follow the record only when there are lyrics, and not in 1.30.
            const size_t nWords = bLyrics && c.nVersion != sb::V130 ? 4 : 0;
            EXPECT_EQ(l.lyrics - l.record, c.nRecordSize + nWords);
            const sb::StaffHeader expected = DistinctHeader();
            for (int i = 0; i < kFieldCount; ++i) {
                const Field f = static_cast<Field>(i);
                SCOPED_TRACE(kFieldNames[i]);
                std::vector<int> want = Value(expected, f);
                if (!Stores(c, f)) {
                    // Zeroing the elements in place keeps the length, so an absent btInfo13 is
                    // still expected as eight zeros.
                    for (int& n : want) n = 0;
                    // A staff from before 2.00 has no btInfo27 in its record and must end up with
                    // 5 there instead of zero.
                    if (f == fInfo27) want = {5};
                }
                EXPECT_EQ(Value(*r.pStaff, f), want);
            }
            const bool bExtraWords = bLyrics && c.nVersion != sb::V130;
            EXPECT_EQ(r.pStaff->nInfo41, bExtraWords ? 0x7172 : 0);
            EXPECT_EQ(r.pStaff->nInfo43, bExtraWords ? 0x7374 : 0);
            EXPECT_EQ(r.pStaff->nNumLyric, bLyrics ? 1 : 0);
        }
    }
}

TEST(StaffReader, StringsAndTheirLogLines) {
    const struct {
        uint16_t nVersion;
        const char* szLog;
    } cases[] = {
        {sb::V175, "name=Flute\ngroup=Winds\n#lyric = 0\nend of staff\n"},
        {sb::V200, "name=Flute\nlabel=Fl.\ninst=Flauto\ngroup=Winds\n#lyric = 0\nend of staff\n"},
        {sb::V201, "name=Flute\nlabel=Fl.\ninst=Flauto\ngroup=Winds\n#lyric = 0\nend of staff\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nVersion);
        sb::Score score(c.nVersion);
        // Label and instrument are set for 1.75 too. The builder does not write them before 2.00,
        // so the reader must neither expect them nor log lines for them.
        score.AddStaff("Flute").Label("Fl.").Inst("Flauto").Group("Winds");
        const ReadResult r = ReadStaff(score);
        ASSERT_TRUE(r.bOk);
        EXPECT_EQ(r.strLog, c.szLog);
        EXPECT_EQ(r.pStaff->strName, "Flute");
        EXPECT_EQ(r.pStaff->strGroup, "Winds");
        const bool bNames = c.nVersion >= sb::V200;
        EXPECT_EQ(r.pStaff->strLabel, bNames ? "Fl." : "");
        EXPECT_EQ(r.pStaff->strInst, bNames ? "Flauto" : "");
        EXPECT_EQ(r.nEnd, static_cast<int64_t>(r.layout.staves[0].end));
    }
}

// A short read names the offset where it began: the record's, or that of the word after it.
TEST(StaffReader, ShortHeaderRecordNamesWhereTheReadBegan) {
    for (const RecordCase& c : RecordCases()) {
        SCOPED_TRACE(c.nVersion);
        sb::Score score(c.nVersion);
        // The lyric line makes the builder write nInfo41 and nInfo43 where the version has them,
        // so cuts inside these words can be tested.
        score.AddStaff("S").Lyrics({"x"});
        sb::Layout layout;
        score.Build(&layout);
        const sb::StaffLayout& l = layout.staves[0];
        const size_t nWords = l.record + c.nRecordSize; // nInfo41, nInfo43 (none for 1.30)
        struct Cut {
            size_t nAt, nReadAt;
        };
        // The record is fetched in one read, so having none of it or all but its last byte gives
        // the same offset, its start.
        std::vector<Cut> cuts = {{l.record, l.record}, {nWords - 1, l.record}};
        // The two words are read one at a time. In 2.00 they start at record + 41: a cut at record
        // + 42 splits the first and reports record + 41, while a cut at record + 44 splits the
        // second and reports record + 43.
        if (nWords < l.lyrics) cuts.push_back({nWords + 1, nWords});
        if (nWords < l.lyrics) cuts.push_back({l.lyrics - 1, nWords + 2});
        for (const Cut& cut : cuts) {
            SCOPED_TRACE(cut.nAt - l.record);
            const ReadResult r = ReadStaff(score, cut.nAt);
            EXPECT_FALSE(r.bOk);
            EXPECT_EQ(r.strErr,
                      "unexpected end of file, at file offset=" + Hex8(cut.nReadAt) + "\n");
        }
    }
}

// ---- Lyric count ----

TEST(StaffReader, Version155Treats0xCDCDAsNoLyrics) {
    sb::Score score(sb::V155);
    score.AddStaff("S").LyricCount(0xCDCD);
    const ReadResult r = ReadStaff(score);
    ASSERT_TRUE(r.bOk) << r.strErr;
    EXPECT_EQ(r.pStaff->nNumLyric, 0);
    EXPECT_EQ(r.pStaff->nInfo41, 0);
    EXPECT_TRUE(r.pStaff->vecLyrics.empty());
    // The end matches only if the reader also skips the right number of words between the header
    // record and the object count.
    EXPECT_EQ(r.nEnd, static_cast<int64_t>(r.layout.staves[0].end));
    EXPECT_EQ(r.strLog, "name=S\ngroup=\n#lyric = 0\nend of staff\n");
}

TEST(StaffReader, LyricCountOutsideZeroToEightFails) {
    // The stored word is taken as signed, so 0xCDCD shows as 52685 - 65536 = -12851. Nine is the
    // first value above the upper limit.
    const struct {
        uint16_t nVersion;
        uint16_t nStored;
        int nShown;
    } cases[] = {
        {sb::V150, 0xCDCD, -12851}, // only 1.55 gives this value a meaning
        {sb::V200, 9, 9},
        {sb::V130, 0xFFFF, -1},
        {sb::V175, 0x8000, -32768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nShown);
        sb::Score score(c.nVersion);
        score.AddStaff("S").LyricCount(c.nStored);
        const ReadResult r = ReadStaff(score);
        EXPECT_FALSE(r.bOk);
        EXPECT_EQ(r.strErr, "invalid nNumLyric=" + std::to_string(c.nShown) +
                                " at file offset=" + Hex8(r.layout.staves[0].lyrics) + "\n");
        // The count is logged before it is checked, so the rejected value is still the last line
        // of the log.
        EXPECT_EQ(ts::Lines(r.strLog).back(), "#lyric = " + std::to_string(c.nShown));
    }
}

// ---- Lyric blocks ----

TEST(StaffReader, LyricLinesCollectTheirSyllables) {
    for (uint16_t nVersion : sb::kVersions) {
        SCOPED_TRACE(nVersion);
        sb::Score score(nVersion);
        sb::Staff& staff = score.AddStaff("S");
        staff.Lyrics({"Hel", "-lo", "world"});
        // A size of zero writes the size word alone. The line must still yield an empty entry in
        // both lists, or the lines after it would move to a lower index.
        sb::LyricLine empty;
        empty.size = 0;
        staff.Lyrics(empty);
        sb::LyricLine padded;
        padded.syllables = {"pad", "ded"};
        // Holds zero-terminated text that would pass for more syllables. The reader has to stop at
        // the empty string before it and use the block size to reach the next line.
        padded.padding = {'n', 'o', 't', 0, 'r', 'e', 'a', 'd', 0};
        padded.word1 = 0x1234;
        padded.word2 = 0x5678;
        staff.Lyrics(padded);
        staff.Lyrics({"last"});
        const ReadResult r = ReadStaff(score);
        ASSERT_TRUE(r.bOk) << r.strErr;
        EXPECT_EQ(r.nEnd, static_cast<int64_t>(r.layout.staves[0].end));
        const CStaff& s = *r.pStaff;
        // Syllables are joined without a separator, and a hyphen stays part of its syllable.
        EXPECT_EQ(s.vecLyrics, (std::vector<std::string>{"Hel-loworld", "", "padded", "last"}));
        ASSERT_EQ(s.vecSyllables.size(), 4u);
        EXPECT_EQ(s.vecSyllables[0], (std::vector<std::string>{"Hel", "-lo", "world"}));
        EXPECT_TRUE(s.vecSyllables[1].empty());
        EXPECT_EQ(s.vecSyllables[2], (std::vector<std::string>{"pad", "ded"}));
        EXPECT_NE(r.strLog.find("#lyric = 4\nlyric0 : Hel-loworld\nlyric1 : \nlyric2 : padded\n"
                                "lyric3 : last\nend of staff\n"),
                  std::string::npos);
    }
}

TEST(StaffReader, LyricScratchWordsHoldWhatTheLastBlockLeft) {
    sb::Score score(sb::V200);
    sb::Staff& staff = score.AddStaff("S");
    sb::LyricLine line;
    line.syllables = {"a"};
    line.word1 = 0x1111;
    line.word2 = 0x2222;
    staff.Lyrics(line);
    // This block has no words of its own, so whatever the two members hold after it comes from the
    // reader's handling, not from the file.
    sb::LyricLine empty;
    empty.size = 0;
    staff.Lyrics(empty);
    const ReadResult r = ReadStaff(score);
    ASSERT_TRUE(r.bOk);
    EXPECT_EQ(r.pStaff->nLyricBlockSize, 0);
    EXPECT_EQ(r.pStaff->nLyricInfo1, 0);      // cleared for every line
    EXPECT_EQ(r.pStaff->nLyricInfo2, 0x2222); // kept from the line before
}

TEST(StaffReader, LargeLyricBlocksSeekForward) {
    // Block sizes of 0x8000 and more are lengths, not negative offsets.
    for (size_t nPadding : {size_t(0x7FF0), size_t(0x8000), size_t(0xFFF0)}) {
        SCOPED_TRACE(nPadding);
        sb::Score score(sb::V175);
        sb::Staff& staff = score.AddStaff("S");
        sb::LyricLine big;
        big.syllables = {"big"};
        big.padding.assign(nPadding, 'x');
        staff.Lyrics(big);
        staff.Lyrics({"after"});
        const ReadResult r = ReadStaff(score);
        ASSERT_TRUE(r.bOk) << r.strErr;
        EXPECT_EQ(r.nEnd, static_cast<int64_t>(r.layout.staves[0].end));
        EXPECT_EQ(r.pStaff->vecLyrics, (std::vector<std::string>{"big", "after"}));
    }
}

TEST(StaffReader, EightLyricLinesAreAccepted) {
    sb::Score score(sb::V170);
    sb::Staff& staff = score.AddStaff("S");
    // Eight is the highest count accepted; the test with a stored count of 9 covers the other side
    // of the limit.
    for (int i = 0; i < 8; ++i) staff.Lyrics({"l" + std::to_string(i)});
    const ReadResult r = ReadStaff(score);
    ASSERT_TRUE(r.bOk) << r.strErr;
    ASSERT_EQ(r.pStaff->vecLyrics.size(), 8u);
    EXPECT_EQ(r.pStaff->vecLyrics[7], "l7");
    EXPECT_EQ(r.nEnd, static_cast<int64_t>(r.layout.staves[0].end));
}

TEST(StaffReader, Version130LyricsHaveNoWordsBeforeTheBlocks) {
    sb::Score score(sb::V130);
    sb::Staff& staff = score.AddStaff("Old");
    staff.header.nInfo41 = 0x4141; // not written for 1.30
    staff.Lyrics({"one"}).Lyrics({"two"});
    const ReadResult r = ReadStaff(score);
    ASSERT_TRUE(r.bOk) << r.strErr;
    EXPECT_EQ(r.pStaff->nInfo41, 0);
    EXPECT_EQ(r.pStaff->nInfo43, 0);
    EXPECT_EQ(r.pStaff->vecLyrics, (std::vector<std::string>{"one", "two"}));
    // Two words before the object count, then the next staff.
    EXPECT_EQ(r.nEnd, static_cast<int64_t>(r.layout.staves[0].end));
    // Two words and the object count at two bytes each make six. The staff has no objects, so it
    // ends there.
    EXPECT_EQ(r.layout.staves[0].end - r.layout.staves[0].objectList, 6u);
}

TEST(StaffReader, LyricsCutShortEndTheLineQuietly) {
    sb::Score score(sb::V200);
    score.AddStaff("S").Lyrics({"abc", "def"});
    sb::Layout layout;
    score.Build(&layout);
    // The six bytes are the size word, word1 and word2, which come before the first syllable.
    const size_t nCut = layout.staves[0].lyrics + 6 + 2; // two bytes into "abc"
    const ReadResult r = ReadStaff(score, nCut);
    EXPECT_FALSE(r.bOk); // the object list is missing
    // The syllable that ran into the end of the data is kept as far as it goes, and no message is
    // given for the lyrics themselves.
    EXPECT_EQ(r.pStaff->vecLyrics, (std::vector<std::string>{"ab"}));
    // The seek past the block lands where the object list would begin.
    EXPECT_EQ(r.strErr,
              "error in file, at file offset=" + Hex8(layout.staves[0].objectList) + "\n");
}

// ---- Object list ----

TEST(StaffReader, ObjectCountsAreReducedAfter150) {
    // After 1.50 the stored word is two more than the number of objects, so 2 means an empty list
    // and 1 becomes -1. The subtraction is done in 16 bits: 0x8001 is -32767 as a signed word, and
    // two less wraps to 32767, which passes the check for negative counts.
    const struct {
        const char* what;
        uint16_t nVersion;
        uint16_t nStored;
        const char* szErr; // empty: read, with no objects
        int nShown;
    } cases[] = {
        {"2.00 count 2", sb::V200, 2, "", 0},
        {"2.00 count 1", sb::V200, 1, "invalid objcount", -1},
        {"2.00 count 0", sb::V200, 0, "invalid objcount", -2},
        {"1.55 count 2", sb::V155, 2, "", 0},
        {"1.55 count 1", sb::V155, 1, "invalid objcount", -1},
        {"1.50 count 0", sb::V150, 0, "", 0},
        {"1.50 count 0x8000", sb::V150, 0x8000, "invalid objcount", -32768},
        {"1.30 count 0xFFFF", sb::V130, 0xFFFF, "invalid objcount", -1},
        {"2.01 count 0x8001", sb::V201, 0x8001, "", 0}, // wraps to 0x7FFF: read, then runs out
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sb::Score score(c.nVersion);
        score.AddStaff("S").ObjCount(c.nStored);
        const ReadResult r = ReadStaff(score);
        // The message points at the words before the count, not at the count itself.
        const std::string strAt = Hex8(r.layout.staves[0].objectList);
        EXPECT_TRUE(r.pStaff->vecObjs.empty());
        // The wrapped count is accepted, so the failure must come from reading the first object
        // and not from the count check.
        if (c.nStored == 0x8001) {
            EXPECT_FALSE(r.bOk); // ReadObject meets the end of the data
            EXPECT_EQ(r.strErr.find("invalid objcount"), std::string::npos);
            continue;
        }
        if (*c.szErr == 0) {
            EXPECT_TRUE(r.bOk);
            EXPECT_EQ(r.strErr, "");
            EXPECT_EQ(ts::Lines(r.strLog).back(), "end of staff");
            EXPECT_EQ(r.nEnd, static_cast<int64_t>(r.layout.staves[0].end));
        } else {
            EXPECT_FALSE(r.bOk);
            EXPECT_EQ(r.strErr, "invalid objcount=" + std::to_string(c.nShown) +
                                    ", at file offset=" + strAt + "\n");
            EXPECT_EQ(r.strLog.find("end of staff"), std::string::npos);
        }
    }
}

TEST(StaffReader, ShortObjectListHeadIsReported) {
    for (bool bLyrics : {false, true}) {
        SCOPED_TRACE(bLyrics);
        sb::Score score(sb::V175);
        sb::Staff& staff = score.AddStaff("S");
        if (bLyrics) staff.Lyrics({"x"});
        sb::Layout layout;
        score.Build(&layout);
        const size_t nList = layout.staves[0].objectList;
        const size_t nEnd = layout.staves[0].end; // no objects: the count is the last word
        // The head is one word and the count without lyrics, two words and the count with them, so
        // the cuts leave 0 to 3 or 0 to 5 bytes. Wherever it breaks off, the message names the
        // start of the head.
        for (size_t nCut = nList; nCut < nEnd; ++nCut) {
            SCOPED_TRACE(nCut - nList);
            const ReadResult r = ReadStaff(score, nCut);
            EXPECT_FALSE(r.bOk);
            EXPECT_EQ(r.strErr, "error in file, at file offset=" + Hex8(nList) + "\n");
        }
    }
}

TEST(StaffReader, ObjectsAreReadUpToTheCount) {
    sb::Score score(sb::V200);
    sb::Staff& staff = score.AddStaff("S");
    staff.Clef(0).Time(3, 2).Note(sb::Note::Quarter(1)).Bar();
    // A second staff puts valid data after the first, so a reader that ran past the count would
    // not be stopped by the end of the file.
    score.AddStaff("Next");
    const ReadResult r = ReadStaff(score);
    ASSERT_TRUE(r.bOk) << r.strErr;
    ASSERT_EQ(r.pStaff->vecObjs.size(), 4u);
    EXPECT_EQ(r.pStaff->vecObjs[0]->nType, kObjClef);
    EXPECT_EQ(r.pStaff->vecObjs[2]->nType, kObjNote);
    EXPECT_EQ(r.pStaff->vecObjs[3]->nType, kObjBarLine);
    // Objects must point back to the staff that was loaded.
    for (const auto& pObj : r.pStaff->vecObjs) EXPECT_EQ(pObj->pStaff, r.pStaff.get());
    EXPECT_EQ(r.nEnd, static_cast<int64_t>(r.layout.staves[0].end));
    EXPECT_EQ(ts::Lines(r.strLog).back(), "end of staff");
}

TEST(StaffReader, AFailingObjectKeepsTheObjectsBeforeIt) {
    sb::Score score(sb::V200);
    sb::Staff& staff = score.AddStaff("S");
    // Type 99 lies outside the known codes 0 to 18. Raw counts it as a record, so the stored count
    // covers three objects and the reader does reach it.
    staff.Clef(0).Note(sb::Note::Half()).Raw({99, 0, 0});
    const ReadResult r = ReadStaff(score);
    EXPECT_FALSE(r.bOk);
    EXPECT_FALSE(r.strErr.empty());
    // The clef and the note were complete before the failure and stay in the list; the failing
    // record adds nothing.
    EXPECT_EQ(r.pStaff->vecObjs.size(), 2u);
    EXPECT_EQ(r.strLog.find("end of staff"), std::string::npos);
}

} // namespace
