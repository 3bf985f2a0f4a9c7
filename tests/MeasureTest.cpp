// The measure loop: divisions, clef, key and time attributes, and a whole small staff.

#include "XmlTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using sb::Note;
using xt::Cat;
using xt::Exp;
using xt::Lines;

// G major, 4/4, two quarters, a barline, a half note and a half rest.
void AddWorkedExample(sb::Staff& st) {
    // Key takes the flat set first and the sharp set second; 0x20 is bit 5, and with bit 0 as A
    // that is F. Time's second number is a power of two, so 4 and 2 make 4/4.
    st.Clef(0).Key(0, 0x20).Time(4, 2, 0);
    st.Note(Note::Quarter(-1)).Note(Note::Quarter(-2));
    st.Bar(0);
    st.Note(Note::Half(-3)).Rest(Note::Half());
}

// Runs from the part's opening tag to the end of the score, so the comparison also fails if
// something is written after this part.
const Lines kWorkedExample =
    Cat({{"<part id=\"P1\">"}, xt::GMajorExampleMeasures(), {"</part>", "</score-partwise>"}});

// Every version's records give the same part.
TEST(MeasureTest, WorkedExampleLineForLine) {
    // A fresh score is built for each version while the expected lines stay the same, so a
    // difference between the record layouts shows up as a failing trace with that version's
    // number.
    for (uint16_t nVersion : sb::kVersions) {
        SCOPED_TRACE(nVersion);
        sb::Score s(nVersion);
        AddWorkedExample(s.AddStaff("Melody"));
        const ts::Conversion c = xt::ConvertValid(s);
        Lines all = ts::Lines(c.strXml);
        // The lines before the part are left out of the comparison. The assertion below must come
        // before the range is built, because a missing tag would otherwise leave a range starting
        // at the end and hide the cause.
        auto it = std::find(all.begin(), all.end(), std::string("<part id=\"P1\">"));
        ASSERT_NE(it, all.end()) << c.strXml;
        EXPECT_TRUE(xt::SameLines(Lines(it, all.end()), kWorkedExample));
    }
}

// A staff with nothing on it still yields one measure with its divisions.
TEST(MeasureTest, EmptyStaff) {
    // With no notes to measure, the divisions fall back to 1. The ending bar is the one thing that
    // varies: 0 closes the measure with a light-heavy barline, 2 writes no barline element.
    const struct {
        uint8_t btEndingBar;
        Lines closing;
    } kCases[] = {
        {0, {"<barline location=\"right\">", "<bar-style>light-heavy</bar-style>", "</barline>"}},
        {2, {}},
    };
    for (const auto& k : kCases) {
        // The cast makes the trace print a number; a uint8_t would be streamed as a character.
        SCOPED_TRACE(int(k.btEndingBar));
        sb::Score s(sb::V200);
        s.AddStaff().EndingBar(k.btEndingBar);
        const ts::Conversion c = xt::ConvertValid(s);
        EXPECT_TRUE(xt::SameLines(
            xt::PartLines(c.strXml),
            Cat({{"<measure number=\"1\">"}, xt::Divisions(1), k.closing, {"</measure>"}})));
    }
}

// One staff and the divisions it must get. The expected values follow one rule: take each length's
// denominator as a part of a whole note, double it for each dot, and use the least common multiple
// over the staff.
struct DivisionsCase {
    const char* szName;
    std::function<void(sb::Staff&)> fnAdd;
    // Units per quarter note, as MusicXML counts them. A quarter gives 4 and an eighth 8. A
    // quarter triplet is a sixth of a whole note and gives 6, so quarters mixed with quarter
    // triplets need 12, the least common multiple of 4 and 6.
    int nDivisions;
};

// The dots count before the fraction is reduced: a dotted eighth triplet lasts an eighth of a
// whole note, yet it gives 24, which is 12 for the eighth triplet doubled by its dot.
const DivisionsCase kDivisionsCases[] = {
    {"quarters", [](sb::Staff& st) { st.Note(Note::Quarter()).Note(Note::Quarter(2)); }, 4},
    {"quarters and eighths",
     [](sb::Staff& st) { st.Note(Note::Quarter()).Note(Note::Eighth()).Note(Note::Eighth()); }, 8},
    {"dotted quarter", [](sb::Staff& st) { st.Note(Note::Quarter().Dot()); }, 8},
    {"double-dotted quarter", [](sb::Staff& st) { st.Note(Note::Quarter().DoubleDot()); }, 16},
    {"both dot bits count as a double dot",
     [](sb::Staff& st) { st.Note(Note::Quarter().DoubleDot().Dot()); }, 16},
    {"quarter triplet", [](sb::Staff& st) { st.Note(Note::Quarter().Triplet(1)); }, 6},
    {"whole triplet", [](sb::Staff& st) { st.Note(Note::Whole().Triplet(2)); }, 3},
    {"half triplet", [](sb::Staff& st) { st.Note(Note::Half().Triplet(3)); }, 3},
    {"dotted eighth triplet", [](sb::Staff& st) { st.Note(Note::Eighth().Dot().Triplet(1)); }, 24},
    {"quarters and quarter triplets",
     [](sb::Staff& st) { st.Note(Note::Quarter()).Note(Note::Quarter().Triplet(1)); }, 12},
    {"whole rests only", [](sb::Staff& st) { st.Rest(Note::Whole()).Rest(Note::Whole()); }, 1},
    {"dotted half rest", [](sb::Staff& st) { st.Rest(Note::Half().Dot()); }, 4},
    {"a rest triplet like a note triplet",
     [](sb::Staff& st) { st.Rest(Note::Quarter().Triplet(1)); }, 6},
    {"64th double-dotted triplet and 64th double-dotted",
     [](sb::Staff& st) {
         // A 64th triplet is 1/96 of a whole note, and two dots make that 384. The plain
         // double-dotted 64th needs 64 times 4, or 256. The least common multiple of 384 and 256
         // is 768.
         st.Note(Note::SixtyFourth().DoubleDot().Triplet(1)).Note(Note::SixtyFourth().DoubleDot());
     },
     768},
    {"upper duration bits ignored",
     [](sb::Staff& st) {
         // 0x12 is 2 with bit 4 set on top. The expected 4 is the result of a plain quarter, so
         // the extra bit must not reach the length.
         Note n = Note::Quarter();
         n.duration = 0x12;
         st.Note(n);
     },
     4},
    {"chord members count, the chord head does not",
     [](sb::Staff& st) {
         // If the head counted, its 64th would push the result to 64; the eighth among the members
         // gives 8.
         st.Chord(Note::SixtyFourth(), {Note::Quarter(-1), Note::Eighth(-3)});
     },
     8},
    {"chord with a rest member",
     [](sb::Staff& st) {
         // The members are collected separately so that a rest can stand among them. The sixteenth
         // rest is the shortest length here and raises the result from 4 to 16.
         sb::Objs m = st.Members();
         m.Note(Note::Quarter()).Rest(Note::Sixteenth());
         st.Chord(Note::Quarter(), m);
     },
     16},
    {"the rest of a rest chord counts",
     [](sb::Staff& st) { st.RestChord(Note::SixtyFourth(), {Note::Quarter(1).Stem(2)}); }, 64},
    {"grace notes count",
     [](sb::Staff& st) { st.Note(Note::Sixteenth().Grace()).Note(Note::Quarter()); }, 16},
    {"other objects do not count",
     [](sb::Staff& st) {
         // The half note alone decides the result of 2; the time signature's eighths and the tempo
         // must not add a factor.
         st.Clef(1).Time(6, 3).Bar(0).Tempo(0, 0, 60, 0).Text(0, "x").Note(Note::Half());
     },
     2},
};

TEST(MeasureTest, DivisionsOfTheStaff) {
    for (const DivisionsCase& k : kDivisionsCases) {
        SCOPED_TRACE(k.szName);
        xt::OneStaff o;
        k.fnAdd(o.staff);
        const ts::Conversion c = xt::ConvertValid(o.score);
        const Lines part = xt::PartLines(c.strXml);
        // Four lines are the measure tag plus the three lines of the divisions block. The check
        // keeps begin() + 4 inside the vector.
        ASSERT_GE(part.size(), 4u) << c.strXml;
        EXPECT_TRUE(xt::SameLines(Lines(part.begin(), part.begin() + 4),
                                  Cat({{"<measure number=\"1\">"}, xt::Divisions(k.nDivisions)})));
        // The run above proves the place of the element, this count that it isn't written a second
        // time later in the part.
        EXPECT_EQ(
            xt::CountLine(part, "<divisions>" + std::to_string(k.nDivisions) + "</divisions>"), 1u);
    }
}

// Every part computes its own divisions.
TEST(MeasureTest, DivisionsPerStaff) {
    sb::Score s(sb::V200);
    s.AddStaff("A").Note(Note::Eighth());
    s.AddStaff("B").Note(Note::Whole());
    s.AddStaff("C").Note(Note::Quarter().Triplet(1));
    const ts::Conversion c = xt::ConvertValid(s);
    // Each staff holds one note that lasts 4 units: an eighth is 8 / 2, a whole note 1 * 4, and a
    // quarter triplet 6 * 2 / 3. Divisions shared between the staves would break these numbers.
    const int kExpected[] = {8, 1, 6};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Parts are counted from 1 here, hence i + 1.
        const Lines m = xt::MeasureLines(c.strXml, 1, i + 1);
        EXPECT_TRUE(xt::HasRun(m, xt::Divisions(kExpected[i])));
        // An eighth, a whole and a quarter triplet, each in its own unit.
        EXPECT_TRUE(xt::HasRun(m, {"<duration>4</duration>"}));
    }
}

Lines ClefLines(const std::string& strSign, int nLine, const char* szOctaveChange = nullptr) {
    Lines l = {"<attributes>", "<clef>", "<sign>" + strSign + "</sign>",
               "<line>" + std::to_string(nLine) + "</line>"};
    // A null pointer leaves the element out. It has to be added before the closing tags, since the
    // comparison depends on line order.
    if (szOctaveChange)
        l.push_back(std::string("<clef-octave-change>") + szOctaveChange + "</clef-octave-change>");
    l.insert(l.end(), {"</clef>", "</attributes>"});
    return l;
}

// Each clef is written, and the pitch of the middle line follows it.
TEST(MeasureTest, Clefs) {
    const struct {
        // Clefs put on the staff in this order, all before the one note. The pairs show what the
        // second clef takes over from the first: after bass, an unknown clef is written as treble,
        // but the note still sounds as D3.
        std::vector<int16_t> clefs;
        Lines lastClef;
        // The pitch of a note at position 0, the middle line, under the last clef.
        Lines middleLine;
    } kCases[] = {
        {{0}, ClefLines("G", 2), Exp::Pitch("B", 4)},
        {{1}, ClefLines("F", 4), Exp::Pitch("D", 3)},
        // Alto: the middle line is C4; treble an octave lower: B3.
        {{2}, ClefLines("C", 3), Exp::Pitch("C", 4)},
        {{3}, ClefLines("G", 2, "-1"), Exp::Pitch("B", 3)},
        {{1, 2}, ClefLines("C", 3), Exp::Pitch("C", 4)},
        {{1, 3}, ClefLines("G", 2, "-1"), Exp::Pitch("B", 3)},
        {{2, 3}, ClefLines("G", 2, "-1"), Exp::Pitch("B", 3)},
        {{3, 2}, ClefLines("C", 3), Exp::Pitch("C", 4)},
        {{2, 4}, ClefLines("G", 2), Exp::Pitch("C", 4)},
        {{3, 4}, ClefLines("G", 2), Exp::Pitch("B", 3)},
        {{1, 0}, ClefLines("G", 2), Exp::Pitch("B", 4)},
        // An unknown clef is a treble clef that keeps the offset in force.
        {{4}, ClefLines("G", 2), Exp::Pitch("B", 4)},
        {{1, 4}, ClefLines("G", 2), Exp::Pitch("D", 3)},
        {{1, 7}, ClefLines("G", 2), Exp::Pitch("D", 3)},
        {{1, -1}, ClefLines("G", 2), Exp::Pitch("D", 3)},
        {{1, 255}, ClefLines("G", 2), Exp::Pitch("D", 3)},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(testing::Message() << k.clefs.back() << " after " << k.clefs.front());
        xt::OneStaff o;
        for (int16_t nClef : k.clefs) o.staff.Clef(nClef, 1);
        o.staff.Note(Note::Quarter(0));
        const ts::Conversion c = xt::ConvertValid(o.score);
        const Lines m = xt::MeasureLines(c.strXml, 1);
        // The run must be unbroken, so the last clef stands directly before the note.
        EXPECT_TRUE(xt::HasRun(m, Cat({k.lastClef, k.middleLine})));
        // Clefs that are replaced before a note sounds are still written, one element for each
        // clef on the staff.
        EXPECT_EQ(xt::CountLine(m, "<clef>"), k.clefs.size());
    }
}

// A clef in the middle of a measure stands where it is and changes the notes after it.
TEST(MeasureTest, ClefInsideAMeasure) {
    xt::OneStaff o;
    // The three notes share position 0, so a change of pitch can come only from the clef between
    // them.
    o.staff.Note(Note::Quarter(0)).Clef(1).Note(Note::Quarter(0)).Clef(2).Note(Note::Quarter(0));
    const ts::Conversion c = xt::ConvertValid(o.score);
    EXPECT_TRUE(xt::SameLines(xt::MeasureLines(c.strXml, 1), Cat({{"<measure number=\"1\">"},
                                                                  xt::Divisions(4),
                                                                  Exp::Pitch("B", 4),
                                                                  ClefLines("F", 4),
                                                                  Exp::Pitch("D", 3),
                                                                  ClefLines("C", 3),
                                                                  Exp::Pitch("C", 4),
                                                                  {"</measure>"}})));
}

// The clef offset is not reset between staves.
TEST(MeasureTest, ClefCarriesIntoTheNextStaff) {
    sb::Score s(sb::V200);
    s.AddStaff("Bass").Clef(1).Note(Note::Quarter(0));
    s.AddStaff("No clef").Note(Note::Quarter(0));
    s.AddStaff("Treble").Clef(0).Note(Note::Quarter(0));
    s.AddStaff("No clef again").Note(Note::Quarter(0));
    const ts::Conversion c = xt::ConvertValid(s);
    // The second staff still reads as bass and gives D3. The treble clef of the third staff
    // replaces that offset, and the fourth staff inherits it in turn. The order of the staves
    // therefore matters.
    const Lines kPitches[] = {Exp::Pitch("D", 3), Exp::Pitch("D", 3), Exp::Pitch("B", 4),
                              Exp::Pitch("B", 4)};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::vector<Lines> notes = xt::Notes(c.strXml, i + 1);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_TRUE(xt::SameLines(notes[0], kPitches[i]));
    }
}

Lines KeyLines(int nFifths) {
    // Positive numbers are sharps, negative ones flats.
    return {"<attributes>", "<key>", "<fifths>" + std::to_string(nFifths) + "</fifths>", "</key>",
            "</attributes>"};
}

// Notes on every letter (A4 to G4, then A5 to G5) after the key, with no accidental of their own.
void AddScale(sb::Staff& st) {
    // Positions fall as the pitch rises: with the treble reading, 1 is A4, 0 the middle line B4,
    // and -12 is G6. That makes fourteen notes, each letter in two octaves.
    for (int8_t nPos = 1; nPos >= -12; --nPos) st.Note(Note::Quarter(nPos));
}

const char* const kScaleSteps = "ABCDEFGABCDEFG";
// Octave numbers change at C, not at A, so the first two entries, A and B, are one lower than the
// C that follows.
const int kScaleOctaves[] = {4, 4, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6};

TEST(MeasureTest, KeySignatures) {
    const struct {
        // One bit for each letter, from bit 0 for A to bit 6 for G. 0x24 has bits 2 and 5 set,
        // which are C and F; 0x12 has bits 1 and 4, B and E.
        uint8_t btFlat, btSharp;
        // The number of set bits among all eight, negative for flats. 0x92 has three bits set and
        // gives -3, although bit 7 alters no note and just B and E become flat.
        int nFifths;
        int anAlter[7]; // A to G
    } kCases[] = {
        {0x00, 0x20, 1, {0, 0, 0, 0, 0, 1, 0}},
        {0x00, 0x24, 2, {0, 0, 1, 0, 0, 1, 0}},
        {0x12, 0x00, -2, {0, -1, 0, 0, -1, 0, 0}},
        {0x7F, 0x00, -7, {-1, -1, -1, -1, -1, -1, -1}},
        {0x00, 0x7F, 7, {1, 1, 1, 1, 1, 1, 1}},
        // Sharps win when both sets are given.
        {0x12, 0x20, 1, {0, 0, 0, 0, 0, 1, 0}},
        {0x00, 0x00, 0, {0, 0, 0, 0, 0, 0, 0}},
        // Bit 7 counts for fifths, but names no letter.
        {0x00, 0x80, 1, {0, 0, 0, 0, 0, 0, 0}},
        {0x00, 0xFF, 8, {1, 1, 1, 1, 1, 1, 1}},
        {0x80, 0x00, -1, {0, 0, 0, 0, 0, 0, 0}},
        {0x92, 0x00, -3, {0, -1, 0, 0, -1, 0, 0}},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(testing::Message() << "flat " << int(k.btFlat) << " sharp " << int(k.btSharp));
        xt::OneStaff o;
        o.staff.Key(k.btFlat, k.btSharp);
        AddScale(o.staff);
        const ts::Conversion c = xt::ConvertValid(o.score);
        const Lines m = xt::MeasureLines(c.strXml, 1);
        EXPECT_TRUE(xt::HasRun(m, Cat({xt::Divisions(4), KeyLines(k.nFifths), {"<note>"}})));
        const std::vector<Lines> notes = xt::Notes(c.strXml);
        // The tables of steps and octaves have fourteen entries, so the count must be right before
        // the loop indexes them.
        ASSERT_EQ(notes.size(), 14u);
        // The index modulo 7 is the letter, so both octaves of a letter are checked against the
        // same alteration.
        for (size_t i = 0; i < notes.size(); ++i) {
            const std::string strStep(1, kScaleSteps[i]);
            // The key's alteration, with no accidental element.
            EXPECT_TRUE(
                xt::SameLines(notes[i], Exp::Pitch(strStep, kScaleOctaves[i], k.anAlter[i % 7])));
        }
    }
}

// A key signature replaces the alterations of the previous one and of the accidentals met so far.
TEST(MeasureTest, KeySignatureResetsAlterations) {
    xt::OneStaff o;
    o.staff.Key(0, 0x20).Note(Note::Quarter(3)); // F4 sharp by the key
    o.staff.Note(Note::Quarter(6).Sharp());      // C4 sharp
    o.staff.Note(Note::Quarter(5).Flat());       // D4 flat
    // Has to clear two kinds of alteration at once: the F sharp of the first key and the
    // accidentals on C and D. The next three notes repeat those positions and must come out
    // natural.
    o.staff.Key(0, 0x00);                        // no sharps or flats
    o.staff.Note(Note::Quarter(3)).Note(Note::Quarter(6)).Note(Note::Quarter(5));
    o.staff.Key(0x02, 0x00); // B flat
    // The key given here equals the one in force. It must still act as a new key, or the C sharp
    // just before it would carry on to the last note.
    o.staff.Note(Note::Quarter(0)).Note(Note::Quarter(6).Sharp()).Key(0x02, 0x00);
    o.staff.Note(Note::Quarter(6));
    const ts::Conversion c = xt::ConvertValid(o.score);
    const std::vector<Lines> notes = xt::Notes(c.strXml);
    ASSERT_EQ(notes.size(), 9u);
    const Lines kExpected[] = {
        Exp::Pitch("F", 4, 1),
        Exp::Pitch("C", 4, 1).Acc("sharp"),
        Exp::Pitch("D", 4, -1).Acc("flat"),
        Exp::Pitch("F", 4),
        Exp::Pitch("C", 4),
        Exp::Pitch("D", 4),
        Exp::Pitch("B", 4, -1),
        Exp::Pitch("C", 4, 1).Acc("sharp"),
        Exp::Pitch("C", 4), // the repeated key signature forgets the sharp
    };
    for (size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(xt::SameLines(notes[i], kExpected[i]));
    }
    // Four keys on the staff give four elements; neither the empty key nor the repeated one is
    // dropped.
    EXPECT_EQ(xt::CountLine(xt::MeasureLines(c.strXml, 1), "<key>"), 4u);
}

// The key alterations carry into a staff that has no key signature of its own.
TEST(MeasureTest, KeyCarriesIntoTheNextStaff) {
    sb::Score s(sb::V200);
    // The barline after the note must not end the key, whose sharps on F and C are still needed on
    // the next staff.
    s.AddStaff("D major").Key(0, 0x24).Note(Note::Quarter(3)).Bar(0);
    s.AddStaff("No key").Note(Note::Quarter(3)).Note(Note::Quarter(-1));
    s.AddStaff("C major").Key(0, 0).Note(Note::Quarter(3));
    const ts::Conversion c = xt::ConvertValid(s);
    std::vector<Lines> notes = xt::Notes(c.strXml, 2);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_TRUE(xt::SameLines(notes[0], Exp::Pitch("F", 4, 1)));
    EXPECT_TRUE(xt::SameLines(notes[1], Exp::Pitch("C", 5, 1)));
    // The inherited key shows up in the alterations of the notes alone; no key element is written
    // for this part.
    EXPECT_EQ(xt::CountLine(xt::PartLines(c.strXml, 2), "<key>"), 0u);
    notes = xt::Notes(c.strXml, 3);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(xt::SameLines(notes[0], Exp::Pitch("F", 4)));
}

Lines TimeLines(const char* szSymbol, int nBeats, int nBeatType) {
    // A null symbol gives a plain time element without the attribute.
    return {"<attributes>",
            szSymbol ? std::string("<time symbol=\"") + szSymbol + "\">" : std::string("<time>"),
            "<beats>" + std::to_string(nBeats) + "</beats>",
            "<beat-type>" + std::to_string(nBeatType) + "</beat-type>",
            "</time>",
            "</attributes>"};
}

TEST(MeasureTest, TimeSignatures) {
    const struct {
        int16_t nBeats;
        // The beat type is 2 to this power: 0 gives 1, 3 gives 8, 4 gives 16. Masked to five bits,
        // 0x22 becomes 2 and so 4, and 0xFFE3 becomes 3 and so 8.
        uint16_t nBeatExp;
        // 1 writes the common symbol and 2 the cut symbol; the other values tried, 0, 3 and -1,
        // write none.
        int16_t nStyle;
        Lines expected;
    } kCases[] = {
        {4, 2, 0, TimeLines(nullptr, 4, 4)},
        {4, 2, 1, TimeLines("common", 4, 4)},
        {2, 1, 2, TimeLines("cut", 2, 2)},
        // The numbers are written as stored, even with a symbol.
        {3, 3, 1, TimeLines("common", 3, 8)},
        {6, 3, 0, TimeLines(nullptr, 6, 8)},
        {3, 0, 0, TimeLines(nullptr, 3, 1)},
        {5, 4, 3, TimeLines(nullptr, 5, 16)},
        {7, 2, -1, TimeLines(nullptr, 7, 4)},
        {0, 2, 0, TimeLines(nullptr, 0, 4)},
        {-3, 2, 0, TimeLines(nullptr, -3, 4)},
        // Only the low five bits of the exponent count.
        {3, 0x22, 0, TimeLines(nullptr, 3, 4)},
        {3, 0xFFE3, 0, TimeLines(nullptr, 3, 8)},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(testing::Message() << k.nBeats << " " << k.nBeatExp << " " << k.nStyle);
        xt::OneStaff o;
        o.staff.Time(k.nBeats, k.nBeatExp, k.nStyle).Note(Note::Quarter());
        const ts::Conversion c = xt::ConvertValid(o.score);
        EXPECT_TRUE(xt::HasRun(xt::MeasureLines(c.strXml, 1),
                               Cat({xt::Divisions(4), k.expected, {"<note>"}})));
    }
}

// Attributes are never merged, and each stands at its place among the notes.
TEST(MeasureTest, AttributesWhereTheyStand) {
    xt::OneStaff o;
    // Time, key and clef must come out in this staff order, each in its own attributes block. The
    // first note stays B natural because the flat comes after it.
    o.staff.Note(Note::Quarter(0)).Time(3, 2).Key(0x02, 0).Clef(0).Note(Note::Quarter(0));
    // The second measure opens with its time signature and no second divisions block. Its B is
    // still flat, as the key outlasts the barline.
    o.staff.Bar(0).Time(2, 2, 2).Note(Note::Quarter(0));
    const ts::Conversion c = xt::ConvertValid(o.score);
    EXPECT_TRUE(
        xt::SameLines(xt::PartLines(c.strXml), Cat({{"<measure number=\"1\">"},
                                                    xt::Divisions(4),
                                                    Exp::Pitch("B", 4),
                                                    TimeLines(nullptr, 3, 4),
                                                    KeyLines(-1),
                                                    ClefLines("G", 2),
                                                    Exp::Pitch("B", 4, -1),
                                                    {"</measure>", "<measure number=\"2\">"},
                                                    TimeLines("cut", 2, 4),
                                                    Exp::Pitch("B", 4, -1),
                                                    {"</measure>"}})));
}

// Objects the writer does not convert, and marks whose code has no name, leave no trace.
TEST(MeasureTest, UnconvertedObjectsWriteNothing) {
    // Builds both staves with the same two notes, so the extras are the single difference between
    // them.
    auto add = [](sb::Staff& st, bool bExtras) {
        st.Note(Note::Quarter(-1));
        if (bExtras) {
            st.Instrument({1, 2, 3}, "Flute", 1);
            st.MPC(0, 0, {1, 2, 3});
            st.FlowDir(-8, 1, 10).FlowDir(-8, 1, -1).FlowDir(-8, 1, 255);
            st.TempVar(0, 0, 9).TempVar(0, 0, 15);
            st.DynVar(0, 0, 5).DynVar(0, 0, 255);
            st.Perform(0, 0, 23).Perform(0, 0, 255);
        }
        // The note after the extras would reveal an extra that was held back and written with the
        // next note.
        st.Note(Note::Quarter(-2));
    };
    xt::OneStaff plain, extras;
    add(plain.staff, false);
    add(extras.staff, true);
    const ts::Conversion cPlain = xt::ConvertValid(plain.score);
    const ts::Conversion cExtras = xt::ConvertValid(extras.score);
    // Two empty parts would also compare equal, so the plain one must have content first.
    ASSERT_FALSE(xt::PartLines(cPlain.strXml).empty());
    EXPECT_TRUE(xt::SameLines(xt::PartLines(cExtras.strXml), xt::PartLines(cPlain.strXml)));
}

} // namespace
