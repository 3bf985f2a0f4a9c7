// Scores cut at every byte of their header and staff records: each cut fails where its read comes
// up short, with the message and status it has always had.

#include "ScoreBuilder.h"
#include "TestSupport.h"

#include "model/NWCFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using sb::Bytes;

// Two staves: the first with two lyric lines, the second without.
Bytes TwoStaves(uint16_t nVersion, bool bFonts12, sb::Layout& layout) {
    // The builder lays the records out for nVersion, so the same calls put them at different
    // offsets in different versions. The last row of the first list in kOutcomes starts at 237 and
    // that of the seventh at 555, though both scores come from this function.
    sb::Score score(nVersion);
    // The rows of kOutcomes are tied to the length of these texts. One more letter in the title
    // moves the records stored behind it by one byte, and the nFrom values and fixed offsets of
    // those rows no longer fit.
    score.Title("Cut").User("u1", "u2");
    // A flag of its own and not a matter of nVersion, so that a file of one version can be built
    // both with and without the twelve fonts.
    if (bFonts12) score.Fonts12();
    // The cuts of this staff run through its lyric blocks, while those of the second go from the
    // staff's own fields to its first object with no lyrics between. Both staves need at least one
    // object, since InRecords takes objects.at(0) as the end of a staff's record.
    score.AddStaff("Voice").Lyrics({"la", "la"}).Lyrics({"lo"}).Clef(0).Note(sb::Note::Half());
    score.AddStaff("Bass").Clef(1).Note(sb::Note::Half());
    // Build fills layout with the offsets of the staves and their objects in the very bytes it
    // returns. The two belong together: with the layout of another build, InRecords would pick the
    // wrong cuts.
    return score.Build(&layout);
}

// Lyric blocks of every kind: padded after their strings, of size 0, and larger than what is
// left of the file, so that a cut block moves the stream past the end.
Bytes LyricBlocks(uint16_t nVersion, sb::Layout& layout) {
    // The three staves below spread the blocks in different orders, so that each kind is met both
    // by a cut inside it and by the reading of what follows it. As in TwoStaves, the texts and
    // sizes fix the offsets in kOutcomes.
    sb::Score score(nVersion);
    sb::LyricLine empty;
    // The size a block states is set by hand here and does not come from the syllables. A block
    // that states 0 has no strings to read, so the reader has to go on to what follows without
    // looking for any.
    empty.size = 0;
    sb::LyricLine padded;
    padded.syllables = {"ab", "c"};
    // Five zero bytes stand after the strings "ab" and "c". A reader that went on right behind the
    // last string would take them for the start of the next record, so the stated size and not the
    // strings must say where the block ends.
    padded.padding = Bytes(5, 0);
    sb::LyricLine large;
    large.syllables = {"x"};
    // The block states 300 bytes and holds one short string, with less than that left in the file.
    // Skipping by the stated size therefore lands past the end. The last rows of this score show
    // it: in the ninth list of kOutcomes a cut at 545 is reported at offset 00000479, which is
    // 1145.
    large.size = 300;
    // A block of size 0 stands between two that hold text, so a wrong step over either the padding
    // or the empty block shows in the line "de", "f".
    score.AddStaff("A").Lyrics(padded).Lyrics(empty).Lyrics({"de", "f"}).Note(sb::Note::Half());
    // Here the block of size 0 comes first and the padded one last, so the padding is followed by
    // the staff's objects and not by another block.
    score.AddStaff("B").Lyrics(empty).Lyrics(padded).Note(sb::Note::Half());
    // The oversized block belongs in the last staff. The line "y" and the note behind it lie
    // before the place the stream has moved to, and a further staff would lie there too, with no
    // outcome of its own to tell apart.
    score.AddStaff("C").Lyrics(large).Lyrics({"y"}).Note(sb::Note::Half());
    return score.Build(&layout);
}

// One whole score together with what is needed to choose its cuts and to name it in a failure. The
// offsets in layout count from the start of bytes, so the two have to come from the same Build.
struct CutScore {
    // Points to a string literal and owns nothing. It shows up only in the trace of a failure, so
    // scores may share a name; the version in the trace tells them apart.
    const char* szName;
    Bytes bytes;
    sb::Layout layout;
};

// Builds the scores in the order in which kOutcomes lists their results, as the test pairs the two
// by index alone. There are ten lists: one for each entry of sb::kVersions, one for the score with
// twelve fonts and two for the lyric blocks, which leaves seven for the versions. A version added
// to sb::kVersions needs a new list at the same place, before the last three.
std::vector<CutScore> CutScores() {
    std::vector<CutScore> scores;
    for (uint16_t nVersion : sb::kVersions) {
        // The reference is good only until the next emplace_back, which may move the elements. It
        // is used up within this turn of the loop.
        CutScore& score = scores.emplace_back();
        score.szName = "two staves";
        // The function writes straight into the layout of the stored element and returns the bytes
        // that go with it, so both members are filled by one build.
        score.bytes = TwoStaves(nVersion, false, score.layout);
    }
    // This reference, too, must not be used after the loop below has started to add elements.
    CutScore& fonts = scores.emplace_back();
    fonts.szName = "two staves, 1.70 with twelve fonts";
    // The twelve fonts lengthen the header, so this score needs a list of outcomes of its own, the
    // eighth, even where another score has the same version and the same staves.
    fonts.bytes = TwoStaves(sb::V170, true, fonts.layout);
    // Two versions, in this order: the ninth list of kOutcomes belongs to the first and the tenth
    // to the second. The staff records differ between them, as the last rows show, which start at
    // 547 and 623.
    for (uint16_t nVersion : {sb::V155, sb::V200}) {
        CutScore& score = scores.emplace_back();
        score.szName = "lyric blocks";
        score.bytes = LyricBlocks(nVersion, score.layout);
    }
    return scores;
}

// The header and each staff up to its first object.
bool InRecords(const sb::Layout& layout, size_t nLength) {
    // A cut of nLength bytes keeps offsets 0 to nLength - 1, so a cut equal to the start of the
    // first staff still has the whole header and nothing of the staff. It is included, as the
    // failure then comes from the first read of the staff. The call of at() throws for a score
    // without staves; both builders add some.
    if (nLength <= layout.staves.at(0).start) return true;
    // Both ends are included. With a staff at 200 and its first object at 260, the cuts 200 to 260
    // count: 200 has none of the staff and 260 has the whole record but no object. The call of
    // at(0) throws for a staff without objects.
    for (const sb::StaffLayout& staff : layout.staves)
        if (nLength >= staff.start && nLength <= staff.objects.at(0)) return true;
    // The cut falls among the objects of a staff. If the first object is at 160 and the next staff
    // starts at 200, these are the cuts 161 to 199, which the test leaves out.
    return false;
}

// From nFrom on (up to the next row of the score), cuts give this status and these messages;
// {cut} stands for the cut's length, as an offset.
struct Outcome {
    // The first cut length the row holds for. Rows have to stand in rising order, and the first of
    // each list starts at 0, so that a row is found for every length.
    size_t nFrom;
    // In each list the rows with 13 come before those with 101; in the first list the change is at
    // 117. A row that breaks this order would mean that a cut further on fails in an earlier part
    // of the file.
    int nStatus;
    // The offset in a message follows the cut as long as {cut} is used and stays put where a
    // number is written out. In the first list the row from 67 gives 0000006b for a cut of 107,
    // and the row from 108 still names 0000006b: one more byte in the file did not move the
    // reported place.
    const char* szMessages;
};

// Turns a row's text into the exact text for one cut. A message without the mark comes back
// unchanged, which is how rows with a written-out offset or with no offset pass through.
std::string Expected(const char* szMessages, size_t nLength) {
    std::string str = szMessages;
    // Room for the longest result: 16 hexadecimal digits of a 64-bit size and the closing zero.
    char szCut[24];
    // At least eight lower-case digits, filled with zeros, as the messages print offsets: a cut of
    // 47 gives 0000002f. The "0x" that some messages carry is part of the row's text and is not
    // added here.
    std::snprintf(szCut, sizeof szCut, "%08zx", nLength);
    // The search may start from the front again each time, because the digits put in contain no
    // brace and so can't form a new mark. The loop ends when the last mark is gone; 5 is the
    // length of "{cut}".
    for (size_t i = str.find("{cut}"); i != std::string::npos; i = str.find("{cut}"))
        str.replace(i, 5, szCut);
    return str;
}

// The outcomes of each score of CutScores(), in its order.
const std::vector<std::vector<Outcome>> kOutcomes = {
    {
        {0, 13, "invalid szNWCHeader\n"},
        {45, 13, "unexpected EOF while reading version\n"},
        {47, 13, "invalid btUnknown2 at 0x{cut}\nunexpected EOF while reading\n"},
        {58, 13, "invalid btUnknown2 at 0x00000039\nunexpected EOF while reading\n"},
        {65, 13, "unexpected EOF while reading\n"},
        {67, 13, "unexpected end of file, at file offset={cut}\n"},
        {108, 13, "unexpected end of file, at file offset=0000006b\n"},
        {109, 13, "unexpected EOF while reading\n"},
        {117, 101, "unexpected end of file, at file offset={cut}\n"},
        {125, 101, "unexpected end of file, at file offset=0000007c\n"},
        {152, 101, "error in file, at file offset={cut}\n"},
        {154, 101, "error in file, at file offset=000000ac\n"},
        {155, 101, "error in file, at file offset=000000ad\n"},
        {156, 101, "error in file, at file offset=000000ae\n"},
        {166, 101, "error in file, at file offset=000000af\n"},
        {167, 101, "error in file, at file offset=000000ad\n"},
        {168, 101, "error in file, at file offset=000000ae\n"},
        {169, 101, "error in file, at file offset=000000af\n"},
        {175, 101, "error in file, at file offset={cut}\n"},
        {176, 101, "error in file, at file offset=000000af\n"},
        {181, 101, "unexpected end of file\n"},
        {199, 101, "unexpected end of file, at file offset={cut}\n"},
        {206, 101, "unexpected end of file, at file offset=000000cd\n"},
        {233, 101, "error in file, at file offset={cut}\n"},
        {234, 101, "error in file, at file offset=000000e9\n"},
        {237, 101, "unexpected end of file\n"},
    },
    {
        {0, 13, "invalid szNWCHeader\n"},
        {45, 13, "unexpected EOF while reading version\n"},
        {47, 13, "invalid btUnknown2 at 0x{cut}\nunexpected EOF while reading\n"},
        {58, 13, "invalid btUnknown2 at 0x00000039\nunexpected EOF while reading\n"},
        {65, 13, "unexpected EOF while reading\n"},
        {67, 13, "unexpected end of file, at file offset={cut}\n"},
        {108, 13, "unexpected end of file, at file offset=0000006b\n"},
        {109, 13, "unexpected EOF while reading\n"},
        {350, 101, "unexpected end of file, at file offset={cut}\n"},
        {358, 101, "unexpected end of file, at file offset=00000165\n"},
        {387, 101, "unexpected end of file, at file offset={cut}\n"},
        {388, 101, "unexpected end of file, at file offset=00000183\n"},
        {389, 101, "unexpected end of file, at file offset={cut}\n"},
        {390, 101, "unexpected end of file, at file offset=00000185\n"},
        {391, 101, "error in file, at file offset={cut}\n"},
        {393, 101, "error in file, at file offset=0000019b\n"},
        {394, 101, "error in file, at file offset=0000019c\n"},
        {395, 101, "error in file, at file offset=0000019d\n"},
        {405, 101, "error in file, at file offset=0000019e\n"},
        {406, 101, "error in file, at file offset=0000019c\n"},
        {407, 101, "error in file, at file offset=0000019d\n"},
        {408, 101, "error in file, at file offset=0000019e\n"},
        {414, 101, "error in file, at file offset={cut}\n"},
        {415, 101, "error in file, at file offset=0000019e\n"},
        {420, 101, "unexpected end of file\n"},
        {438, 101, "unexpected end of file, at file offset={cut}\n"},
        {445, 101, "unexpected end of file, at file offset=000001bc\n"},
        {474, 101, "error in file, at file offset={cut}\n"},
        {475, 101, "error in file, at file offset=000001da\n"},
        {478, 101, "unexpected end of file\n"},
    },
    {
        {0, 13, "invalid szNWCHeader\n"},
        {45, 13, "unexpected EOF while reading version\n"},
        {47, 13, "invalid btUnknown2 at 0x{cut}\nunexpected EOF while reading\n"},
        {58, 13, "invalid btUnknown2 at 0x00000039\nunexpected EOF while reading\n"},
        {65, 13, "unexpected EOF while reading\n"},
        {67, 13, "unexpected end of file, at file offset={cut}\n"},
        {108, 13, "unexpected end of file, at file offset=0000006b\n"},
        {109, 13, "unexpected EOF while reading\n"},
        {350, 101, "unexpected end of file, at file offset={cut}\n"},
        {358, 101, "unexpected end of file, at file offset=00000165\n"},
        {388, 101, "unexpected end of file, at file offset={cut}\n"},
        {389, 101, "unexpected end of file, at file offset=00000184\n"},
        {390, 101, "unexpected end of file, at file offset={cut}\n"},
        {391, 101, "unexpected end of file, at file offset=00000186\n"},
        {392, 101, "error in file, at file offset={cut}\n"},
        {394, 101, "error in file, at file offset=0000019c\n"},
        {395, 101, "error in file, at file offset=0000019d\n"},
        {396, 101, "error in file, at file offset=0000019e\n"},
        {406, 101, "error in file, at file offset=0000019f\n"},
        {407, 101, "error in file, at file offset=0000019d\n"},
        {408, 101, "error in file, at file offset=0000019e\n"},
        {409, 101, "error in file, at file offset=0000019f\n"},
        {415, 101, "error in file, at file offset={cut}\n"},
        {416, 101, "error in file, at file offset=0000019f\n"},
        {421, 101, "unexpected end of file\n"},
        {439, 101, "unexpected end of file, at file offset={cut}\n"},
        {446, 101, "unexpected end of file, at file offset=000001bd\n"},
        {476, 101, "error in file, at file offset={cut}\n"},
        {477, 101, "error in file, at file offset=000001dc\n"},
        {480, 101, "unexpected end of file\n"},
    },
    {
        {0, 13, "invalid szNWCHeader\n"},
        {45, 13, "unexpected EOF while reading version\n"},
        {47, 13, "invalid btUnknown2 at 0x{cut}\nunexpected EOF while reading\n"},
        {58, 13, "invalid btUnknown2 at 0x00000039\nunexpected EOF while reading\n"},
        {65, 13, "unexpected EOF while reading\n"},
        {67, 13, "unexpected end of file, at file offset={cut}\n"},
        {108, 13, "unexpected end of file, at file offset=0000006b\n"},
        {109, 13, "unexpected end of file, at file offset={cut}\n"},
        {345, 13, "unexpected EOF while reading\n"},
        {350, 101, "unexpected end of file, at file offset={cut}\n"},
        {358, 101, "unexpected end of file, at file offset=00000165\n"},
        {389, 101, "unexpected end of file, at file offset={cut}\n"},
        {390, 101, "unexpected end of file, at file offset=00000185\n"},
        {391, 101, "unexpected end of file, at file offset={cut}\n"},
        {392, 101, "unexpected end of file, at file offset=00000187\n"},
        {393, 101, "error in file, at file offset={cut}\n"},
        {395, 101, "error in file, at file offset=0000019d\n"},
        {396, 101, "error in file, at file offset=0000019e\n"},
        {397, 101, "error in file, at file offset=0000019f\n"},
        {407, 101, "error in file, at file offset=000001a0\n"},
        {408, 101, "error in file, at file offset=0000019e\n"},
        {409, 101, "error in file, at file offset=0000019f\n"},
        {410, 101, "error in file, at file offset=000001a0\n"},
        {416, 101, "error in file, at file offset={cut}\n"},
        {417, 101, "error in file, at file offset=000001a0\n"},
        {422, 101, "unexpected end of file\n"},
        {442, 101, "unexpected end of file, at file offset={cut}\n"},
        {449, 101, "unexpected end of file, at file offset=000001c0\n"},
        {480, 101, "error in file, at file offset={cut}\n"},
        {481, 101, "error in file, at file offset=000001e0\n"},
        {484, 101, "unexpected end of file\n"},
    },
    {
        {0, 13, "invalid szNWCHeader\n"},
        {45, 13, "unexpected EOF while reading version\n"},
        {47, 13, "invalid btUnknown2 at 0x{cut}\nunexpected EOF while reading\n"},
        {58, 13, "invalid btUnknown2 at 0x00000039\nunexpected EOF while reading\n"},
        {65, 13, "unexpected EOF while reading\n"},
        {67, 13, "unexpected end of file, at file offset={cut}\n"},
        {108, 13, "unexpected end of file, at file offset=0000006b\n"},
        {109, 13, "unexpected EOF while reading\n"},
        {390, 101, "unexpected end of file, at file offset={cut}\n"},
        {398, 101, "unexpected end of file, at file offset=0000018d\n"},
        {430, 101, "unexpected end of file, at file offset={cut}\n"},
        {431, 101, "unexpected end of file, at file offset=000001ae\n"},
        {432, 101, "unexpected end of file, at file offset={cut}\n"},
        {433, 101, "unexpected end of file, at file offset=000001b0\n"},
        {434, 101, "error in file, at file offset={cut}\n"},
        {436, 101, "error in file, at file offset=000001c6\n"},
        {437, 101, "error in file, at file offset=000001c7\n"},
        {438, 101, "error in file, at file offset=000001c8\n"},
        {448, 101, "error in file, at file offset=000001c9\n"},
        {449, 101, "error in file, at file offset=000001c7\n"},
        {450, 101, "error in file, at file offset=000001c8\n"},
        {451, 101, "error in file, at file offset=000001c9\n"},
        {457, 101, "error in file, at file offset={cut}\n"},
        {458, 101, "error in file, at file offset=000001c9\n"},
        {463, 101, "unexpected end of file\n"},
        {481, 101, "unexpected end of file, at file offset={cut}\n"},
        {488, 101, "unexpected end of file, at file offset=000001e7\n"},
        {520, 101, "error in file, at file offset={cut}\n"},
        {521, 101, "error in file, at file offset=00000208\n"},
        {524, 101, "unexpected end of file\n"},
    },
    {
        {0, 13, "invalid szNWCHeader\n"},
        {45, 13, "unexpected EOF while reading version\n"},
        {47, 13, "invalid btUnknown2 at 0x{cut}\nunexpected EOF while reading\n"},
        {58, 13, "invalid btUnknown2 at 0x00000039\nunexpected EOF while reading\n"},
        {65, 13, "unexpected EOF while reading\n"},
        {67, 13, "unexpected end of file, at file offset={cut}\n"},
        {109, 13, "unexpected end of file, at file offset=0000006c\n"},
        {110, 13, "unexpected end of file, at file offset={cut}\n"},
        {390, 13, "unexpected EOF while reading\n"},
        {392, 101, "unexpected end of file, at file offset={cut}\n"},
        {402, 101, "unexpected end of file, at file offset=00000191\n"},
        {442, 101, "unexpected end of file, at file offset={cut}\n"},
        {443, 101, "unexpected end of file, at file offset=000001ba\n"},
        {444, 101, "unexpected end of file, at file offset={cut}\n"},
        {445, 101, "unexpected end of file, at file offset=000001bc\n"},
        {446, 101, "error in file, at file offset={cut}\n"},
        {448, 101, "error in file, at file offset=000001d2\n"},
        {449, 101, "error in file, at file offset=000001d3\n"},
        {450, 101, "error in file, at file offset=000001d4\n"},
        {460, 101, "error in file, at file offset=000001d5\n"},
        {461, 101, "error in file, at file offset=000001d3\n"},
        {462, 101, "error in file, at file offset=000001d4\n"},
        {463, 101, "error in file, at file offset=000001d5\n"},
        {469, 101, "error in file, at file offset={cut}\n"},
        {470, 101, "error in file, at file offset=000001d5\n"},
        {475, 101, "unexpected end of file\n"},
        {493, 101, "unexpected end of file, at file offset={cut}\n"},
        {502, 101, "unexpected end of file, at file offset=000001f5\n"},
        {542, 101, "error in file, at file offset={cut}\n"},
        {543, 101, "error in file, at file offset=0000021e\n"},
        {546, 101, "unexpected end of file\n"},
    },
    {
        {0, 13, "invalid szNWCHeader\n"},
        {45, 13, "unexpected EOF while reading version\n"},
        {47, 13, "invalid btUnknown2 at 0x{cut}\nunexpected EOF while reading\n"},
        {58, 13, "invalid btUnknown2 at 0x00000039\nunexpected EOF while reading\n"},
        {65, 13, "unexpected EOF while reading\n"},
        {67, 13, "unexpected end of file, at file offset={cut}\n"},
        {109, 13, "unexpected end of file, at file offset=0000006c\n"},
        {110, 13, "unexpected end of file, at file offset={cut}\n"},
        {399, 13, "unexpected EOF while reading\n"},
        {401, 101, "unexpected end of file, at file offset={cut}\n"},
        {411, 101, "unexpected end of file, at file offset=0000019a\n"},
        {451, 101, "unexpected end of file, at file offset={cut}\n"},
        {452, 101, "unexpected end of file, at file offset=000001c3\n"},
        {453, 101, "unexpected end of file, at file offset={cut}\n"},
        {454, 101, "unexpected end of file, at file offset=000001c5\n"},
        {455, 101, "error in file, at file offset={cut}\n"},
        {457, 101, "error in file, at file offset=000001db\n"},
        {458, 101, "error in file, at file offset=000001dc\n"},
        {459, 101, "error in file, at file offset=000001dd\n"},
        {469, 101, "error in file, at file offset=000001de\n"},
        {470, 101, "error in file, at file offset=000001dc\n"},
        {471, 101, "error in file, at file offset=000001dd\n"},
        {472, 101, "error in file, at file offset=000001de\n"},
        {478, 101, "error in file, at file offset={cut}\n"},
        {479, 101, "error in file, at file offset=000001de\n"},
        {484, 101, "unexpected end of file\n"},
        {502, 101, "unexpected end of file, at file offset={cut}\n"},
        {511, 101, "unexpected end of file, at file offset=000001fe\n"},
        {551, 101, "error in file, at file offset={cut}\n"},
        {552, 101, "error in file, at file offset=00000227\n"},
        {555, 101, "unexpected end of file\n"},
    },
    {
        {0, 13, "invalid szNWCHeader\n"},
        {45, 13, "unexpected EOF while reading version\n"},
        {47, 13, "invalid btUnknown2 at 0x{cut}\nunexpected EOF while reading\n"},
        {58, 13, "invalid btUnknown2 at 0x00000039\nunexpected EOF while reading\n"},
        {65, 13, "unexpected EOF while reading\n"},
        {67, 13, "unexpected end of file, at file offset={cut}\n"},
        {108, 13, "unexpected end of file, at file offset=0000006b\n"},
        {109, 13, "unexpected end of file, at file offset={cut}\n"},
        {345, 13, "unexpected EOF while reading\n"},
        {390, 101, "unexpected end of file, at file offset={cut}\n"},
        {398, 101, "unexpected end of file, at file offset=0000018d\n"},
        {429, 101, "unexpected end of file, at file offset={cut}\n"},
        {430, 101, "unexpected end of file, at file offset=000001ad\n"},
        {431, 101, "unexpected end of file, at file offset={cut}\n"},
        {432, 101, "unexpected end of file, at file offset=000001af\n"},
        {433, 101, "error in file, at file offset={cut}\n"},
        {435, 101, "error in file, at file offset=000001c5\n"},
        {436, 101, "error in file, at file offset=000001c6\n"},
        {437, 101, "error in file, at file offset=000001c7\n"},
        {447, 101, "error in file, at file offset=000001c8\n"},
        {448, 101, "error in file, at file offset=000001c6\n"},
        {449, 101, "error in file, at file offset=000001c7\n"},
        {450, 101, "error in file, at file offset=000001c8\n"},
        {456, 101, "error in file, at file offset={cut}\n"},
        {457, 101, "error in file, at file offset=000001c8\n"},
        {462, 101, "unexpected end of file\n"},
        {482, 101, "unexpected end of file, at file offset={cut}\n"},
        {489, 101, "unexpected end of file, at file offset=000001e8\n"},
        {520, 101, "error in file, at file offset={cut}\n"},
        {521, 101, "error in file, at file offset=00000208\n"},
        {524, 101, "unexpected end of file\n"},
    },
    {
        {0, 13, "invalid szNWCHeader\n"},
        {45, 13, "unexpected EOF while reading version\n"},
        {47, 13, "invalid btUnknown2 at 0x{cut}\nunexpected EOF while reading\n"},
        {54, 13, "invalid btUnknown2 at 0x00000035\nunexpected EOF while reading\n"},
        {61, 13, "unexpected EOF while reading\n"},
        {63, 13, "unexpected end of file, at file offset={cut}\n"},
        {101, 13, "unexpected end of file, at file offset=00000064\n"},
        {102, 13, "unexpected EOF while reading\n"},
        {343, 101, "unexpected end of file, at file offset={cut}\n"},
        {347, 101, "unexpected end of file, at file offset=0000015a\n"},
        {377, 101, "unexpected end of file, at file offset={cut}\n"},
        {378, 101, "unexpected end of file, at file offset=00000179\n"},
        {379, 101, "unexpected end of file, at file offset={cut}\n"},
        {380, 101, "unexpected end of file, at file offset=0000017b\n"},
        {381, 101, "error in file, at file offset={cut}\n"},
        {383, 101, "error in file, at file offset=000001a6\n"},
        {384, 101, "error in file, at file offset=000001a7\n"},
        {385, 101, "error in file, at file offset=000001a8\n"},
        {399, 101, "error in file, at file offset=000001a9\n"},
        {400, 101, "error in file, at file offset={cut}\n"},
        {402, 101, "error in file, at file offset=0000019a\n"},
        {403, 101, "error in file, at file offset=0000019b\n"},
        {404, 101, "error in file, at file offset=0000019c\n"},
        {412, 101, "error in file, at file offset={cut}\n"},
        {413, 101, "error in file, at file offset=0000019c\n"},
        {418, 101, "unexpected end of file\n"},
        {430, 101, "unexpected end of file, at file offset={cut}\n"},
        {434, 101, "unexpected end of file, at file offset=000001b1\n"},
        {464, 101, "unexpected end of file, at file offset={cut}\n"},
        {465, 101, "unexpected end of file, at file offset=000001d0\n"},
        {466, 101, "unexpected end of file, at file offset={cut}\n"},
        {467, 101, "unexpected end of file, at file offset=000001d2\n"},
        {468, 101, "error in file, at file offset={cut}\n"},
        {472, 101, "error in file, at file offset=000001e5\n"},
        {473, 101, "error in file, at file offset=000001e6\n"},
        {474, 101, "error in file, at file offset=000001e7\n"},
        {487, 101, "error in file, at file offset={cut}\n"},
        {488, 101, "error in file, at file offset=000001e7\n"},
        {493, 101, "unexpected end of file\n"},
        {505, 101, "unexpected end of file, at file offset={cut}\n"},
        {509, 101, "unexpected end of file, at file offset=000001fc\n"},
        {539, 101, "unexpected end of file, at file offset={cut}\n"},
        {540, 101, "unexpected end of file, at file offset=0000021b\n"},
        {541, 101, "unexpected end of file, at file offset={cut}\n"},
        {542, 101, "unexpected end of file, at file offset=0000021d\n"},
        {543, 101, "error in file, at file offset={cut}\n"},
        {545, 101, "error in file, at file offset=00000479\n"},
        {546, 101, "error in file, at file offset=0000047a\n"},
        {547, 101, "error in file, at file offset=0000047b\n"},
    },
    {
        {0, 13, "invalid szNWCHeader\n"},
        {45, 13, "unexpected EOF while reading version\n"},
        {47, 13, "invalid btUnknown2 at 0x{cut}\nunexpected EOF while reading\n"},
        {54, 13, "invalid btUnknown2 at 0x00000035\nunexpected EOF while reading\n"},
        {61, 13, "unexpected EOF while reading\n"},
        {63, 13, "unexpected end of file, at file offset={cut}\n"},
        {102, 13, "unexpected end of file, at file offset=00000065\n"},
        {103, 13, "unexpected end of file, at file offset={cut}\n"},
        {383, 13, "unexpected EOF while reading\n"},
        {385, 101, "unexpected end of file, at file offset={cut}\n"},
        {391, 101, "unexpected end of file, at file offset=00000186\n"},
        {431, 101, "unexpected end of file, at file offset={cut}\n"},
        {432, 101, "unexpected end of file, at file offset=000001af\n"},
        {433, 101, "unexpected end of file, at file offset={cut}\n"},
        {434, 101, "unexpected end of file, at file offset=000001b1\n"},
        {435, 101, "error in file, at file offset={cut}\n"},
        {437, 101, "error in file, at file offset=000001dc\n"},
        {438, 101, "error in file, at file offset=000001dd\n"},
        {439, 101, "error in file, at file offset=000001de\n"},
        {453, 101, "error in file, at file offset=000001df\n"},
        {454, 101, "error in file, at file offset={cut}\n"},
        {456, 101, "error in file, at file offset=000001d0\n"},
        {457, 101, "error in file, at file offset=000001d1\n"},
        {458, 101, "error in file, at file offset=000001d2\n"},
        {466, 101, "error in file, at file offset={cut}\n"},
        {467, 101, "error in file, at file offset=000001d2\n"},
        {472, 101, "unexpected end of file\n"},
        {483, 101, "unexpected end of file, at file offset={cut}\n"},
        {489, 101, "unexpected end of file, at file offset=000001e8\n"},
        {529, 101, "unexpected end of file, at file offset={cut}\n"},
        {530, 101, "unexpected end of file, at file offset=00000211\n"},
        {531, 101, "unexpected end of file, at file offset={cut}\n"},
        {532, 101, "unexpected end of file, at file offset=00000213\n"},
        {533, 101, "error in file, at file offset={cut}\n"},
        {537, 101, "error in file, at file offset=00000226\n"},
        {538, 101, "error in file, at file offset=00000227\n"},
        {539, 101, "error in file, at file offset=00000228\n"},
        {552, 101, "error in file, at file offset={cut}\n"},
        {553, 101, "error in file, at file offset=00000228\n"},
        {558, 101, "unexpected end of file\n"},
        {569, 101, "unexpected end of file, at file offset={cut}\n"},
        {575, 101, "unexpected end of file, at file offset=0000023e\n"},
        {615, 101, "unexpected end of file, at file offset={cut}\n"},
        {616, 101, "unexpected end of file, at file offset=00000267\n"},
        {617, 101, "unexpected end of file, at file offset={cut}\n"},
        {618, 101, "unexpected end of file, at file offset=00000269\n"},
        {619, 101, "error in file, at file offset={cut}\n"},
        {621, 101, "error in file, at file offset=000004c5\n"},
        {622, 101, "error in file, at file offset=000004c6\n"},
        {623, 101, "error in file, at file offset=000004c7\n"},
    },
};

// For each score the test walks through the cut lengths upwards, moves along the score's rows in
// step with them, loads the shortened bytes and compares status and messages with the row in
// force. Any change in the order or size of the reads in the header or staff records therefore
// shows as a wrong status, message or offset at the exact byte where it starts.
TEST(CutRecords, EveryCutFailsAsItAlwaysHas) {
    const std::vector<CutScore> scores = CutScores();
    // kOutcomes is indexed by the scores' positions below, so the test must stop here if a list is
    // missing. Only the number is checked; two lists in the wrong order show up as failing cuts.
    ASSERT_EQ(scores.size(), kOutcomes.size());
    size_t nCuts = 0;
    for (size_t s = 0; s < scores.size(); ++s) {
        const CutScore& score = scores[s];
        const std::vector<Outcome>& outcomes = kOutcomes[s];
        // Starts again at the first row for each score and only moves forward after that, which is
        // enough because n rises.
        size_t nRow = 0;
        // The length of the whole score is left out, since that is no cut. A cut of 0 is an empty
        // file and has to fail like the other short ones. The inner loop looks one row ahead and
        // stays on the last row when there is none: in the first list n = 116 is on the row from
        // 109, and n = 117 moves to the next.
        for (size_t n = 0; n < score.bytes.size(); ++n) {
            while (nRow + 1 < outcomes.size() && outcomes[nRow + 1].nFrom <= n) ++nRow;
            // A cut among the objects is passed over, yet the row has been moved on already. The
            // rows say nothing about such cuts, even though their ranges run across them.
            if (!InRecords(score.layout, n)) continue;
            // Bytes 45 and 46 hold the version, low byte first, so 0x01 and 0x02 would print as
            // 513. They are read from the whole score and not from the cut one, so the trace works
            // for cuts shorter than 47 bytes too.
            SCOPED_TRACE(std::string(score.szName) + " of version " +
                         std::to_string(score.bytes[45] | score.bytes[46] << 8) + ", cut to " +
                         std::to_string(n) + " bytes");
            // A copy of the first n bytes goes to the loader, so that the data really ends at the
            // cut and the whole score stays as it is for the next turn.
            const ts::Loaded loaded =
                ts::LoadBytes(Bytes(score.bytes.begin(), score.bytes.begin() + n));
            // These are expectations and not assertions, so one wrong cut doesn't hide the ones
            // after it, and a run shows the whole range that has changed.
            EXPECT_EQ(loaded.nStatus, outcomes[nRow].nStatus);
            // The messages are compared in full. On the row from 117 of the first list, a cut of
            // 120 bytes has to give "unexpected end of file, at file offset=00000078" and a line
            // end, and nothing else.
            EXPECT_EQ(loaded.strErr, Expected(outcomes[nRow].szMessages, n));
            ++nCuts;
        }
    }
    // Guards the test against itself: if the layouts or InRecords went wrong and most cuts were
    // passed over, the loops above would find nothing to complain about.
    EXPECT_GT(nCuts, 3000u);
}

} // namespace
