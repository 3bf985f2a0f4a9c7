// The builder is the ground truth of the reader tests, so its bytes are checked
// here against hand-counted layouts.
#include "ScoreBuilder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

using sb::Bytes;

// Copies the n bytes that start at offset from. The range isn't checked against the size, so from
// + n must not go past b.size().
Bytes Slice(const Bytes& b, size_t from, size_t n) {
    return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + n));
}

// Reads a 16-bit value stored low byte first, so the bytes 0x34 0x12 give 0x1234. It needs at + 1
// to lie inside b.
uint16_t Word(const Bytes& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Pairs one builder call with the complete record it must append. As add is a plain function
// pointer, the lambdas in the table can't capture anything.
struct RecordCase {
    const char* what;
    uint16_t version;
    void (*add)(sb::Objs&);
    Bytes expected;
};

TEST(ScoreBuilder, RecordsHaveExactBytes) {
    // The first two bytes of a row are the type code, low byte first, and positions are signed
    // bytes, so -3 is 0xFD. In the stem length rows 0x40 joins the default 0x07 to give 0x47. 2.00
    // then appends the length byte 0x09, while 1.75 sets the same bit and appends nothing. Before
    // 1.70 packed bytes carry two arguments: text puts 1 << 4 | 10 in 0x1A, and dynamic puts 0x08
    // | 5 in 0x0D.
    const RecordCase cases[] = {
        {"2.00 quarter note at -3",
         sb::V200,
         [](sb::Objs& o) { o.Note(sb::Note::Quarter(-3)); },
         {0x08, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFD, 0x07}},
        {"1.50 dotted eighth rest, offset 2 in attr5",
         sb::V150,
         [](sb::Objs& o) {
             // A 1.50 rest has no common byte, so the duration 0x03 follows the type code directly
             // and the dot shows as 0x04 in the byte before attr5.
             sb::Note r = sb::Note::Eighth().Dot();
             // Set as a field because this version ends the rest with attr5 and has no offset
             // word. In the 1.70 row the offset -2 is a word of its own, 0xFE 0xFF.
             r.attr5 = 2;
             o.Rest(r);
         },
         {0x09, 0x00, 0x03, 0x00, 0x00, 0x00, 0x04, 0x02}},
        {"2.00 note with stem length",
         sb::V200,
         [](sb::Objs& o) { o.Note(sb::Note::Half(1).StemLen(9)); },
         {0x08, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x47, 0x09}},
        {"1.75 note ignores the stem length",
         sb::V175,
         [](sb::Objs& o) { o.Note(sb::Note::Half(1).StemLen(9)); },
         {0x08, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x47}},
        {"note bits",
         sb::V175,
         [](sb::Objs& o) {
             // Sets many bits at once to show that they share bytes without overwriting each
             // other. Beam 1, triplet 3 << 2 and stem 2 << 4 add up to 0x2D. The dot's 0x04 is one
             // of three flags in 0x16, next to staccato and the tie. Slur and grace share 0x21,
             // and the flat replaces the default 0x07 with 0x01.
             o.Common(0x0A).Note(sb::Note::Eighth(4)
                                     .Beam(1)
                                     .Triplet(3)
                                     .Stem(2)
                                     .Dot()
                                     .Staccato()
                                     .TieStart()
                                     .Slur(1)
                                     .Grace()
                                     .Flat());
         },
         {0x08, 0x00, 0x0A, 0x03, 0x00, 0x2D, 0x00, 0x16, 0x21, 0x04, 0x01}},
        {"1.70 rest with offset and common byte",
         sb::V170,
         [](sb::Objs& o) { o.Common(0x81).Rest(sb::Note::Whole().Offset(-2)); },
         {0x09, 0x00, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE, 0xFF}},
        {"1.55 text, packed byte 0x1A",
         sb::V155,
         [](sb::Objs& o) { o.Text(-5, "x", 1, 10); },
         {0x11, 0x00, 0x1A, 0xFB, 'x', 0x00}},
        {"1.70 text",
         sb::V170,
         [](sb::Objs& o) { o.Text(-5, "x", 0x19, 2); },
         {0x11, 0x00, 0x00, 0xFB, 0x19, 0x02, 'x', 0x00}},
        {"1.55 flow direction holds the style only",
         sb::V155,
         [](sb::Objs& o) { o.FlowDir(3, 7, 0x0102); },
         {0x0C, 0x00, 0x02, 0x01}},
        {"1.50 dynamic packs style and placement",
         sb::V150,
         [](sb::Objs& o) { o.Dynamic(-4, 0x08, 5, 100, 127); },
         {0x07, 0x00, 0x0D, 0xFC, 0x64, 0x00, 0x7F, 0x00}},
        {"1.30 tempo variance, style first",
         sb::V130,
         [](sb::Objs& o) { o.TempVar(-2, 1, 1, 3); },
         {0x0E, 0x00, 0x01, 0xFE, 0x01, 0x03}},
        {"2.00 tempo variance",
         sb::V200,
         [](sb::Objs& o) { o.TempVar(-2, 1, 1, 3); },
         {0x0E, 0x00, 0x00, 0xFE, 0x01, 0x01, 0x03}},
        {"1.55 performance style, style first",
         sb::V155,
         [](sb::Objs& o) { o.Perform(2, 9, 7); },
         {0x10, 0x00, 0x07, 0x02}},
        {"1.55 dynamic variance, position first",
         sb::V155,
         [](sb::Objs& o) { o.DynVar(2, 9, 1); },
         {0x0F, 0x00, 0x02, 0x01}},
        {"1.55 pedal with a skipped byte",
         sb::V155,
         [](sb::Objs& o) { o.Filler(0xEE).Pedal(-1, 3, 1); },
         {0x0B, 0x00, 0xFF, 0xEE, 0x03, 0x01}},
        {"1.55 tempo with two skipped bytes",
         sb::V155,
         [](sb::Objs& o) { o.Tempo(-8, 1, 120, 2, "A"); },
         {0x06, 0x00, 0xF8, 0x01, 0x78, 0x00, 0x02, 0x00, 0x00, 'A', 0x00}},
        {"key signature field order",
         sb::V130,
         [](sb::Objs& o) { o.Key(0x02, 0x00, 0x5A); },
         {0x01, 0x00, 0x02, 0x5A, 0x00, 0, 0, 0, 0, 0, 0, 0}},
        {"1.70 chord with old tail and members",
         sb::V170,
         [](sb::Objs& o) { o.Chord(sb::Note::Quarter(0), {sb::Note::Quarter(2)}); },
         {0x0A, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0, 0,
          0,    0,    0x01, 0x00, // count
          0x08, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x07, 0, 0}},
        {"1.50 rest chord",
         sb::V150,
         [](sb::Objs& o) { o.RestChord(sb::Note::Half(), sb::Objs(sb::V150).Bar(), 3); },
         {0x12, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x00}},
    };
    for (const RecordCase& c : cases) {
        // A new list for each case, so the data holds nothing but this record.
        sb::Objs objs(c.version);
        c.add(objs);
        EXPECT_EQ(objs.Data(), c.expected) << c.what;
        // Chord members must not raise the count of the outer list, and neither must Filler, which
        // adds no record of its own.
        EXPECT_EQ(objs.Count(), 1) << c.what;
    }
}

// Checks sizes over the whole version range, where the exact-byte cases sample single versions.
// Many records grow by the common byte in 1.70, but not all: the pedal stays at 6, and tempo
// shrinks from 17 to 16 because its two skipped bytes go as the common byte comes. A note takes 12
// bytes up to 1.55, 13 in 1.70 and 11 from 1.75 on, plus one for a stem length from 2.00.
TEST(ScoreBuilder, RecordLengthsFollowTheVersion) {
    struct Case {
        const char* what;
        void (*add)(sb::Objs&);
        std::array<size_t, 7> length; // 1.30 1.50 1.55 1.70 1.75 2.00 2.01, type code included
    };
    // The numbers include strings with their terminators. "ab" in 1.55 is type 2 + packed byte 1 +
    // position 1 + text 3 = 7.
    const Case cases[] = {
        {"clef", [](sb::Objs& o) { o.Clef(1); }, {6, 6, 6, 7, 7, 7, 7}},
        {"key", [](sb::Objs& o) { o.Key(0, 0); }, {12, 12, 12, 13, 13, 13, 13}},
        {"bar", [](sb::Objs& o) { o.Bar(); }, {4, 4, 4, 5, 5, 5, 5}},
        {"instrument Pno", [](sb::Objs& o) { o.Instrument({}, "Pno"); }, {8, 8, 8, 11, 11, 24, 24}},
        {"time", [](sb::Objs& o) { o.Time(4, 2); }, {8, 8, 8, 9, 9, 9, 9}},
        {"tempo Allegro",
         [](sb::Objs& o) { o.Tempo(0, 0, 90, 2, "Allegro"); },
         {17, 17, 17, 16, 16, 16, 16}},
        {"dynamic", [](sb::Objs& o) { o.Dynamic(0, 0, 4); }, {8, 8, 8, 10, 10, 10, 10}},
        {"note", [](sb::Objs& o) { o.Note(sb::Note::Quarter()); }, {12, 12, 12, 13, 11, 11, 11}},
        {"note with stem length",
         [](sb::Objs& o) { o.Note(sb::Note::Quarter().StemLen(5)); },
         {12, 12, 12, 13, 11, 12, 12}},
        {"rest", [](sb::Objs& o) { o.Rest(sb::Note::Quarter()); }, {8, 8, 10, 11, 11, 11, 11}},
        {"chord, no members",
         [](sb::Objs& o) { o.Chord(sb::Note::Quarter(), {}); },
         {16, 16, 16, 17, 13, 13, 13}},
        {"chord with stem length, no members",
         [](sb::Objs& o) { o.Chord(sb::Note::Quarter().StemLen(5), {}); },
         {16, 16, 16, 17, 13, 14, 14}},
        {"rest chord, no members",
         [](sb::Objs& o) { o.RestChord(sb::Note::Quarter(), {}); },
         {10, 10, 12, 13, 13, 13, 13}},
        {"pedal", [](sb::Objs& o) { o.Pedal(0, 0, 1); }, {6, 6, 6, 6, 6, 6, 6}},
        {"flow direction", [](sb::Objs& o) { o.FlowDir(0, 0, 1); }, {4, 4, 4, 7, 7, 7, 7}},
        {"multi-point controller", [](sb::Objs& o) { o.MPC(0, 0); }, {34, 34, 34, 37, 37, 37, 37}},
        {"tempo variance", [](sb::Objs& o) { o.TempVar(0, 0, 1); }, {6, 6, 6, 7, 7, 7, 7}},
        {"dynamic variance", [](sb::Objs& o) { o.DynVar(0, 0, 1); }, {4, 4, 4, 6, 6, 6, 6}},
        {"performance style", [](sb::Objs& o) { o.Perform(0, 0, 1); }, {4, 4, 4, 6, 6, 6, 6}},
        {"text ab", [](sb::Objs& o) { o.Text(0, "ab"); }, {7, 7, 7, 9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        // v selects both the version and the column of length, so the columns must keep the order
        // of kVersions, and kVersions must not outgrow the seven columns.
        for (size_t v = 0; v < sb::kVersions.size(); ++v) {
            sb::Objs objs(sb::kVersions[v]);
            c.add(objs);
            EXPECT_EQ(objs.Data().size(), c.length[v])
                << c.what << ", version " << sb::kVersions[v];
        }
    }
}

// Walks the oldest layout from the first byte to the last. Each expected offset builds on the one
// before it, so when several checks fail, the first one shows where the layout moved.
TEST(ScoreBuilder, Version130HeaderAndStaffOffsets) {
    sb::Score s(sb::V130);
    s.Margins({"1.0", "2.0", "3.0", "4.0"});
    s.AddStaff("S").Lyrics({"a"}).Clef(0);
    sb::Layout l;
    // Build returns the bytes and fills the layout with the offsets at which it wrote the parts.
    // The checks below compare both with hand counts.
    const Bytes b = s.Build(&l);

    EXPECT_EQ(Slice(b, 0, 45), sb::PlainHeader());
    // The version is a word with the minor number in the low byte: 0x1E is 30 and 0x01 is 1, hence
    // 1.30.
    EXPECT_EQ(b[45], 0x1E);
    EXPECT_EQ(b[46], 0x01);
    EXPECT_EQ(l.unknown2, 0x35u); // 45 + version 2 + 4 bytes + two empty user texts
    // unknown2 8 + 2, five empty strings, 11 bytes of settings, then the margins.
    const std::string margins = "1.0 2.0 3.0 4.0 ";
    // 53 + 10 + 5 + 11 = 79. The four margins are one string with a space after each value, the
    // last included, which makes 4 * 4 = 16 bytes.
    EXPECT_EQ(Slice(b, 79, 16), Bytes(margins.begin(), margins.end()));
    // mirror margin, 2 bytes, staff height; no group visibility, no fonts.
    EXPECT_EQ(l.fontTable, 100u);
    // Four bytes stand between the font table's offset and the staff count even though 1.30 stores
    // no font records.
    EXPECT_EQ(l.staffCount, 104u);
    EXPECT_EQ(Word(b, 104), 1);

    // Stops the test here if there is no staff, because the next line takes a reference to the
    // first one.
    ASSERT_EQ(l.staves.size(), 1u);
    const sb::StaffLayout& st = l.staves[0];
    EXPECT_EQ(st.start, 106u);
    EXPECT_EQ(st.record, 109u); // "S" and an empty group, no label or instrument
    EXPECT_EQ(st.lyrics, 137u); // 28-byte record, no words after it in 1.30
    // The lyric count is the last word of the staff record, so it sits two bytes before the lyrics
    // at 137.
    EXPECT_EQ(Word(b, 135), 1); // lyric count
    EXPECT_EQ(st.objectList, 137u + 2 + 2 + 2 + 3); // size, word1, word2, "a", terminator
    EXPECT_EQ(Word(b, st.objectList + 4), 1);       // two words, then the count, not raised by 2
    ASSERT_EQ(st.objects.size(), 1u);
    EXPECT_EQ(st.objects[0], st.objectList + 6);
    // Nothing follows the last staff, and the clef, 6 bytes in 1.30, is the last thing in it.
    EXPECT_EQ(st.end, b.size());
    EXPECT_EQ(st.end, st.objects[0] + 6);
}

// The same walk for the newest layout, with the parts 1.30 lacks: group visibility, font records,
// the label and instrument strings, and two words after the record when there are lyrics.
TEST(ScoreBuilder, Version201HeaderAndStaffOffsets) {
    sb::Score s(sb::V201);
    s.Title("Song").Margins({"1.0", "2.0", "3.0", "4.0"});
    s.AddStaff("S").Lyrics({"Hel", "-lo"}).Note(sb::Note::Quarter());
    sb::Layout l;
    const Bytes b = s.Build(&l);

    EXPECT_EQ(b[45], 0x01);
    EXPECT_EQ(b[46], 0x02);
    EXPECT_EQ(l.unknown2, 53u);
    // 63 + "Song" 5 + author, lyricist, two copyrights, comment 5 + 11 settings + margins 16,
    // mirror and 2 bytes, group visibility 33, "Notation" 9, staff height 2.
    EXPECT_EQ(l.fontTable, 147u);
    // A font record is the 15-letter name, its terminator and 4 more bytes, 20 in all. 147 + 240 +
    // 4 + 1 = 392, and the staff count word there puts the first staff at 394.
    EXPECT_EQ(l.staffCount, 147u + 12 * 20 + 4 + 1); // "Times New Roman" records, then 0xFF
    EXPECT_EQ(b[l.staffCount - 1], 0xFF);

    const sb::StaffLayout& st = l.staves[0];
    EXPECT_EQ(st.start, 394u);
    EXPECT_EQ(st.record, 399u);      // name, label, instrument, group
    EXPECT_EQ(st.lyrics, 399u + 45); // 41-byte record, nInfo41 and nInfo43
    // The size word counts from word2 to the end of the block, leaving out itself and word1: word2
    // 2 + "Hel" 4 + "-lo" 4 + terminator 1 = 11, or 0x0B. The whole block is therefore 15 bytes.
    const Bytes block = {0x0B, 0, 0, 0, 0, 0, 'H', 'e', 'l', 0, '-', 'l', 'o', 0, 0};
    EXPECT_EQ(Slice(b, st.lyrics, block.size()), block);
    EXPECT_EQ(st.objectList, st.lyrics + block.size());
    // The stored object count is two higher than the number of objects in versions after 1.50. The
    // offset is 4 because a staff with lyrics has two words before the count.
    EXPECT_EQ(Word(b, st.objectList + 4), 3); // one object, stored as 3
    EXPECT_EQ(st.objects, std::vector<size_t>{st.objectList + 6});
    EXPECT_EQ(b.size(), st.objectList + 6 + 11);
}

TEST(ScoreBuilder, FontTableSizeByVersion) {
    // Font records per version, in the order of kVersions.
    const size_t fonts[] = {0, 10, 10, 10, 12, 12, 12};
    for (size_t v = 0; v < sb::kVersions.size(); ++v) {
        sb::Score s(sb::kVersions[v]);
        sb::Layout l;
        s.Build(&l);
        // From 2.00 on a 0xFF byte stands between the font part and the staff count. It is taken
        // off along with the 4 fixed bytes, so that what remains is font records at 20 bytes each.
        const size_t ff = sb::kVersions[v] >= sb::V200 ? 1 : 0;
        EXPECT_EQ(l.staffCount - l.fontTable - 4 - ff, fonts[v] * 20) << sb::kVersions[v];
    }

    // 1.70 decides on the byte after the tenth record: the title-page byte or a name.
    sb::Score ten(sb::V170), twelve(sb::V170);
    // Switches this score to twelve records. Ten fill 200 bytes, so offset 200 holds either the
    // first byte after the table, 0, or the 'T' of the eleventh name. The two extra records move
    // the staff count by 2 * 20 = 40.
    twelve.Fonts12();
    sb::Layout lt, lw;
    const Bytes bt = ten.Build(&lt), bw = twelve.Build(&lw);
    EXPECT_EQ(bt[lt.fontTable + 200], 0x00);
    EXPECT_EQ(bw[lw.fontTable + 200], 'T');
    EXPECT_EQ(lw.staffCount - lt.staffCount, 40u);
}

TEST(ScoreBuilder, StaffRecordSizeByVersion) {
    struct Case {
        uint16_t version;
        size_t record;
        size_t extraWords; // nInfo41/nInfo43 when there are lyrics
    };
    const Case cases[] = {{sb::V130, 28, 0}, {sb::V150, 30, 4}, {sb::V155, 31, 4},
                          {sb::V170, 32, 4}, {sb::V175, 33, 4}, {sb::V200, 41, 4},
                          {sb::V201, 41, 4}};
    for (const Case& c : cases) {
        sb::Score s(c.version);
        // One staff without lyrics and one with them, since lyrics change both the end of the
        // record and the start of the object list.
        s.AddStaff("plain");
        s.AddStaff("sung").Lyrics({"la"});
        sb::Layout l;
        const Bytes b = s.Build(&l);
        const sb::StaffLayout &plain = l.staves[0], &sung = l.staves[1];
        // For a staff without lyrics the lyrics offset is simply the end of the record.
        EXPECT_EQ(plain.lyrics - plain.record, c.record) << c.version;
        EXPECT_EQ(sung.lyrics - sung.record, c.record + c.extraWords) << c.version;
        // With no lyrics one word comes before the object count, so the count is at + 2. An empty
        // staff stores 0 up to 1.50 and 2 from 1.55 on.
        EXPECT_EQ(Word(b, plain.objectList + 2), c.version > sb::V150 ? 2 : 0) << c.version;
        EXPECT_EQ(plain.end - plain.objectList, 4u) << c.version;
        // Two words and the count, against one word and the count for the staff without lyrics.
        EXPECT_EQ(sung.end - sung.objectList, 6u) << c.version;
        EXPECT_EQ(sung.start, plain.end) << c.version;
    }

    // 1.55 reads 0xCDCD as no lyrics: no words after the record, one before the count.
    sb::Score s(sb::V155);
    s.AddStaff().LyricCount(0xCDCD);
    sb::Layout l;
    const Bytes b = s.Build(&l);
    // 31 is the bare 1.55 record. If the value counted as lyrics, nInfo41 and nInfo43 would make
    // it 35.
    EXPECT_EQ(l.staves[0].lyrics - l.staves[0].record, 31u);
    EXPECT_EQ(Word(b, l.staves[0].lyrics - 2), 0xCDCD);
    EXPECT_EQ(l.staves[0].end - l.staves[0].objectList, 4u);
}

TEST(ScoreBuilder, StaffRecordFieldOrderByVersion) {
    // Distinct values show where each field lands; skipped bytes are 0xEE.
    sb::StaffHeader h;
    // The byte fields differ from each other, and each word repeats one byte, so a word shows up
    // as a pair in the rows below. A field that a version doesn't store is simply absent from its
    // row, such as nInfo30 in 1.30 or btInfo13 before 2.00.
    h.btEndingBar = 0x01, h.btInfo1 = 0x02, h.btInfo2 = 0x03, h.btChannel = 0x04;
    h.btInfo4 = 0x05, h.btInfo5 = 0x06, h.btInfo6 = 0x07, h.btInfo7 = 0x08;
    h.btInfo8 = {0x09, 0x0A, 0x0B};
    h.btPatch = 0x0C, h.btInfo12 = 0x0D;
    h.btInfo13 = {0x13, 0x13, 0x13, 0x13, 0x13, 0x13, 0x13, 0x13};
    h.nInfo21 = 0x2121, h.nInfo23 = 0x2323, h.nInfo25 = 0x2525, h.btInfo27 = 0x27;
    h.nInfo28 = 0x2828, h.nInfo30 = 0x3030, h.nInfo32 = 0x3232, h.nInfo34 = 0x3434;
    h.btInfo36 = 0x36, h.nInfo37 = 0x3737;
    const uint8_t E = 0xEE;
    struct Case {
        uint16_t version;
        Bytes record; // the lyric count (0) closes every record
    };
    // Rows differ in both content and order. 1.30 skips bytes where 1.50 has btInfo2, btInfo4,
    // btInfo6 and btInfo8. btInfo36 comes after a skipped byte up to 1.55 and before two of them
    // in 1.70, and in 1.75 nInfo37 takes the place of those two.
    const Case cases[] = {
        {sb::V130, {0x01, 0x02, E,    0x04, E,    0x06, E,    0x08, E,    E,    E, 0x0C, 0x21, 0x21,
                    0x23, 0x23, 0x25, 0x25, 0x28, 0x28, 0x32, 0x32, 0x34, 0x34, E, 0x36, 0,    0}},
        {sb::V150,
         {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x21, 0x21, 0x23,
          0x23, 0x25, 0x25, 0x28, 0x28, 0x30, 0x30, 0x32, 0x32, 0x34, 0x34, E,    0x36, 0,    0}},
        {sb::V155, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
                    0x0C, 0x0D, 0x21, 0x21, 0x23, 0x23, 0x25, 0x25, 0x28, 0x28, 0x30,
                    0x30, 0x32, 0x32, 0x34, 0x34, E,    0x36, 0,    0}},
        {sb::V170, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
                    0x0C, 0x0D, 0x21, 0x21, 0x23, 0x23, 0x25, 0x25, 0x28, 0x28, 0x30,
                    0x30, 0x32, 0x32, 0x34, 0x34, 0x36, E,    E,    0,    0}},
        {sb::V175, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
                    0x0C, 0x0D, 0x21, 0x21, 0x23, 0x23, 0x25, 0x25, E,    0x28, 0x28,
                    0x30, 0x30, 0x32, 0x32, 0x34, 0x34, 0x36, 0x37, 0x37, 0,    0}},
        {sb::V200,
         {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x13,
          0x13, 0x13, 0x13, 0x13, 0x13, 0x13, 0x13, 0x21, 0x21, 0x23, 0x23, 0x25, 0x25, 0x27,
          0x28, 0x28, 0x30, 0x30, 0x32, 0x32, 0x34, 0x34, 0x36, 0x37, 0x37, 0,    0}},
    };
    for (const Case& c : cases) {
        sb::Score s(c.version);
        sb::Staff& st = s.AddStaff();
        st.header = h;
        // Makes the skipped bytes visible. Left at zero they would look like the zero bytes of the
        // lyric count.
        st.Filler(E);
        sb::Layout l;
        const Bytes b = s.Build(&l);
        EXPECT_EQ(Slice(b, l.staves[0].record, c.record.size()), c.record) << c.version;
        // The slice alone would also match a record with extra bytes at its end, so the length is
        // checked too.
        EXPECT_EQ(l.staves[0].lyrics - l.staves[0].record, c.record.size()) << c.version;
    }
}

TEST(ScoreBuilder, LyricBlockOverrides) {
    sb::Score s(sb::V200);
    sb::LyricLine empty;
    // A size of 0 shortens the block to the size word itself: no word1, no word2 and no
    // terminator.
    empty.size = 0;
    sb::LyricLine padded;
    padded.syllables = {"x"};
    padded.word1 = 0x1234;
    // Padding goes after the terminator and is counted in the size: word2 2 + "x" 2 + terminator 1
    // + padding 2 = 7.
    padded.padding = {0xAA, 0xAA};
    s.AddStaff().Lyrics(empty).Lyrics(padded);
    sb::Layout l;
    const Bytes b = s.Build(&l);
    const Bytes expected = {0, 0, 0x07, 0, 0x34, 0x12, 0, 0, 'x', 0, 0, 0xAA, 0xAA};
    EXPECT_EQ(Slice(b, l.staves[0].lyrics, expected.size()), expected);
    EXPECT_EQ(l.staves[0].objectList, l.staves[0].lyrics + expected.size());
}

// Offsets are recorded in the order the bytes appear: a chord, then its members, going down into a
// nested chord before moving on.
TEST(ScoreBuilder, ObjectOffsetsIncludeMembersInFileOrder) {
    sb::Score s(sb::V200);
    sb::Staff& st = s.AddStaff();
    st.Clef(0);
    sb::Objs inner = st.Members();
    inner.Note(sb::Note::Quarter(1));
    st.Chord(sb::Note::Quarter(),
             st.Members().Note(sb::Note::Quarter(-1)).Chord(sb::Note::Quarter(), inner));
    // The raw bar counts as an object. The second call passes false, so its byte is written but
    // gets no offset and doesn't raise the count.
    st.Raw({0x02, 0x00, 0x00, 0x00, 0x00}).Raw({0xFF}, false);
    sb::Layout l;
    const Bytes b = s.Build(&l);

    const std::vector<int> types = {sb::kClef,  sb::kChord, sb::kNote,
                                    sb::kChord, sb::kNote,  sb::kBar};
    // The loop below indexes l.objects by the positions in types, so the sizes must agree first.
    ASSERT_EQ(l.objects.size(), types.size());
    for (size_t i = 0; i < types.size(); ++i) EXPECT_EQ(Word(b, l.objects[i]), types[i]) << i;
    EXPECT_EQ(l.objects, l.staves[0].objects);
    EXPECT_EQ(Word(b, l.staves[0].objectList + 2), 3 + 2); // clef, chord, raw bar
    // A 2.00 chord without a stem length is 13 bytes, the last two being its count. The outer one
    // counts its note and the inner chord, but not the note inside that.
    EXPECT_EQ(Word(b, l.objects[1] + 11), 2);              // outer chord count
    EXPECT_EQ(Word(b, l.objects[3] + 11), 1);              // inner chord count
    EXPECT_EQ(b.back(), 0xFF);
}

// The packed form is a 6-byte signature followed by a zlib stream of the whole plain file, header
// included.
TEST(ScoreBuilder, CompressRoundTrips) {
    sb::Score s(sb::V175);
    s.Title("Round trip");
    s.AddStaff().Clef(0).Note(sb::Note::Quarter()).Bar();
    const Bytes plain = s.Build();
    const Bytes packed = sb::Compress(plain);

    // Ends the test on a short result before the slice and packed[6] read from it.
    ASSERT_GT(packed.size(), 8u);
    EXPECT_EQ(Slice(packed, 0, 6), (Bytes{'[', 'N', 'W', 'Z', ']', 0}));
    EXPECT_EQ(packed[6], 0x78); // zlib header
    // The room beyond the plain size lets a result that is too long unpack and fail the
    // comparison. With an exact fit uncompress would report an error instead.
    Bytes out(plain.size() + 16);
    // Goes in as the capacity of out and comes back as the number of bytes written, which the
    // resize below needs.
    uLongf outSize = out.size();
    ASSERT_EQ(uncompress(out.data(), &outSize, packed.data() + 6, packed.size() - 6), Z_OK);
    out.resize(outSize);
    EXPECT_EQ(out, plain);
}

} // namespace
