// Barlines: bar styles, repeats, volta endings, measure numbers and the staff's closing barline.

#include "XmlTestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sb::Note;
using xt::Cat;
using xt::Exp;
using xt::Lines;

// Only the break between the first and second measure of a part that starts at 1; later breaks are
// spelled out in the tables.
const Lines kBreak = {"</measure>", "<measure number=\"2\">"};
const Lines kNewSystem = {"<print new-system=\"yes\"/>"};

// A barline element; a null style writes no bar-style.
Lines Barline(const char* szLocation, const char* szStyle, const Lines& children = {}) {
    // The lines are compared in order, so the children have to be given as MusicXML wants them
    // after the bar-style: the ending first, then the repeat.
    Lines l = {std::string("<barline location=\"") + szLocation + "\">"};
    // No style and the style "none" are different results: closing code 4 writes "none", while
    // code 2 with an open ending writes a barline without the element.
    if (szStyle) l.push_back(std::string("<bar-style>") + szStyle + "</bar-style>");
    l.insert(l.end(), children.begin(), children.end());
    l.push_back("</barline>");
    return l;
}

// The number is the text as written, which may list several endings, such as "1, 2", or be empty.
std::string EndingLine(const char* szType, const std::string& strNumber) {
    return std::string("<ending type=\"") + szType + "\" number=\"" + strNumber + "\"/>";
}

const std::string kForward = "<repeat direction=\"forward\"/>";
// Without a times attribute: what a master repeat close and a local close with a count of 2 write.
const std::string kBackward = "<repeat direction=\"backward\"/>";

// C5 quarter.
const Lines kNote = Exp::Pitch("C", 5);

// What stands between the note before a barline and the note after it.
TEST(BarlineTest, StylesAndRepeats) {
    // The low seven bits of the style byte choose the barline and 0x80 adds the system break: 0x85
    // is a local repeat close, style 5, with a break, and 0xFF is 127, a style with no mark, whose
    // break still works. Styles 1, 3, 5 and 7 end the old measure with a right barline; 2, 4 and 6
    // open the new one with a left barline. Only style 5 writes its count, and leaves it out when
    // it is 2.
    const struct {
        uint8_t btStyle, btRepeatCount;
        Lines between;
    } kCases[] = {
        {0, 0, kBreak},
        {1, 0, Cat({Barline("right", "light-light"), kBreak})},
        {2, 0, Cat({kBreak, Barline("left", "heavy-light")})},
        {3, 0, Cat({Barline("right", "light-heavy"), kBreak})},
        {4, 0, Cat({kBreak, Barline("left", "heavy-light", {kForward})})},
        {5, 2, Cat({Barline("right", "light-heavy", {kBackward}), kBreak})},
        {5, 3,
         Cat({Barline("right", "light-heavy", {"<repeat direction=\"backward\" times=\"3\"/>"}),
              kBreak})},
        {5, 0,
         Cat({Barline("right", "light-heavy", {"<repeat direction=\"backward\" times=\"0\"/>"}),
              kBreak})},
        {5, 255,
         Cat({Barline("right", "light-heavy", {"<repeat direction=\"backward\" times=\"255\"/>"}),
              kBreak})},
        {6, 0, Cat({kBreak, Barline("left", "heavy-light", {kForward})})},
        {7, 0, Cat({Barline("right", "light-heavy", {kBackward}), kBreak})},
        // A master repeat close has no count.
        {7, 3, Cat({Barline("right", "light-heavy", {kBackward}), kBreak})},
        {8, 0, kBreak},
        {127, 0, kBreak},
        // The system break bit starts the new measure on a new system, before its left barline.
        {0x80, 0, Cat({kBreak, kNewSystem})},
        {0x81, 0, Cat({Barline("right", "light-light"), kBreak, kNewSystem})},
        {0x83, 0, Cat({Barline("right", "light-heavy"), kBreak, kNewSystem})},
        {0x84, 0, Cat({kBreak, kNewSystem, Barline("left", "heavy-light", {kForward})})},
        {0x85, 3,
         Cat({Barline("right", "light-heavy", {"<repeat direction=\"backward\" times=\"3\"/>"}),
              kBreak, kNewSystem})},
        {0x86, 0, Cat({kBreak, kNewSystem, Barline("left", "heavy-light", {kForward})})},
        {0x87, 0, Cat({Barline("right", "light-heavy", {kBackward}), kBreak, kNewSystem})},
        {0xFF, 0, Cat({kBreak, kNewSystem})},
    };
    for (const auto& k : kCases) {
        // The casts make the trace show numbers; a uint8_t would print as a character.
        SCOPED_TRACE(testing::Message()
                     << "style " << int(k.btStyle) << " count " << int(k.btRepeatCount));
        xt::OneStaff o;
        o.staff.Note(Note::Quarter(-1)).Bar(k.btStyle, k.btRepeatCount).Note(Note::Quarter(-1));
        const ts::Conversion c = xt::ConvertValid(o.score);
        // The whole part is compared, so a mark written twice or in the wrong measure fails too.
        // The staff of OneStaff adds no closing barline to the last measure.
        EXPECT_TRUE(xt::SameLines(xt::PartLines(c.strXml), Cat({{"<measure number=\"1\">"},
                                                                xt::Divisions(4),
                                                                kNote,
                                                                k.between,
                                                                kNote,
                                                                {"</measure>"}})));
    }
}

// The closing codes are numbered apart from the styles of the barlines inside the staff: 1 closes
// with a repeat here, but is a double bar in Bar(1). The codes 5, 6 and 255 write nothing, as 2
// does.
TEST(BarlineTest, ClosingBarline) {
    const struct {
        uint8_t btEndingBar;
        Lines closing;
    } kCases[] = {
        {0, Barline("right", "light-heavy")},
        {1, Barline("right", "light-heavy", {kBackward})},
        {2, {}},
        {3, Barline("right", "light-light")},
        {4, Barline("right", "none")},
        {5, {}},
        {6, {}},
        {255, {}},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(int(k.btEndingBar));
        sb::Score s(sb::V200);
        s.AddStaff().EndingBar(k.btEndingBar).Note(Note::Quarter(-1));
        const ts::Conversion c = xt::ConvertValid(s);
        EXPECT_TRUE(xt::SameLines(
            xt::PartLines(c.strXml),
            Cat({{"<measure number=\"1\">"}, xt::Divisions(4), kNote, k.closing, {"</measure>"}})));
    }
}

// An ending still open at the end of the staff is stopped in the closing barline, whatever
// its code.
TEST(BarlineTest, ClosingBarlineStopsAnOpenEnding) {
    // No barline follows the ending, so only the closing one can stop it. Where the code alone
    // writes no mark, as with 2 and 9, a barline without a style appears just to carry the stop.
    // With code 1 the stop comes before the repeat.
    const struct {
        uint8_t btEndingBar;
        Lines closing;
    } kCases[] = {
        {0, Barline("right", "light-heavy", {EndingLine("stop", "2")})},
        {1, Barline("right", "light-heavy", {EndingLine("stop", "2"), kBackward})},
        {2, Barline("right", nullptr, {EndingLine("stop", "2")})},
        {3, Barline("right", "light-light", {EndingLine("stop", "2")})},
        {4, Barline("right", "none", {EndingLine("stop", "2")})},
        {9, Barline("right", nullptr, {EndingLine("stop", "2")})},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(int(k.btEndingBar));
        sb::Score s(sb::V200);
        s.AddStaff()
            .EndingBar(k.btEndingBar)
            .Note(Note::Quarter(-1))
            .Bar(0)
            .Ending(0x02)
            .Note(Note::Quarter(-1));
        const ts::Conversion c = xt::ConvertValid(s);
        EXPECT_TRUE(xt::SameLines(xt::MeasureLines(c.strXml, 2),
                                  Cat({{"<measure number=\"2\">"},
                                       Barline("left", nullptr, {EndingLine("start", "2")}),
                                       kNote,
                                       k.closing,
                                       {"</measure>"}})));
    }
}

// First and second endings between master repeats, a section close that ends the second ending.
TEST(BarlineTest, FirstAndSecondEnding) {
    sb::Score s(sb::V200);
    sb::Staff& st = s.AddStaff();
    // Before the first note there is no measure to close, so the repeat open becomes the left
    // barline of measure 1.
    st.Bar(6).Note(Note::Quarter(-1));
    st.Bar(0).Ending(0x01).Note(Note::Quarter(-1));
    // The repeat close stops ending 1, and the ending found after it starts in the next measure.
    st.Bar(7).Ending(0x02).Note(Note::Quarter(-1));
    // A single barline does not stop an ending: measure 4 still belongs to the second one, and the
    // stop waits for the section close below.
    st.Bar(0).Note(Note::Quarter(-1));
    st.Bar(3).Note(Note::Quarter(-1));
    // No ending bar is set, and the last measure closes light-heavy, as with code 0.
    const ts::Conversion c = xt::ConvertValid(s);
    EXPECT_TRUE(
        xt::SameLines(xt::PartLines(c.strXml),
                      Cat({{"<measure number=\"1\">"},
                           xt::Divisions(4),
                           Barline("left", "heavy-light", {kForward}),
                           kNote,
                           {"</measure>", "<measure number=\"2\">"},
                           Barline("left", nullptr, {EndingLine("start", "1")}),
                           kNote,
                           Barline("right", "light-heavy", {EndingLine("stop", "1"), kBackward}),
                           {"</measure>", "<measure number=\"3\">"},
                           Barline("left", nullptr, {EndingLine("start", "2")}),
                           kNote,
                           {"</measure>", "<measure number=\"4\">"},
                           kNote,
                           Barline("right", "light-heavy", {EndingLine("stop", "2")}),
                           {"</measure>", "<measure number=\"5\">"},
                           kNote,
                           Barline("right", "light-heavy"),
                           {"</measure>"}})));
}

// A march: the second ending is closed by the double bar before the trio, whose key changes; the
// trio's bars stand outside every ending.
TEST(BarlineTest, SecondEndingClosedBeforeTheTrio) {
    sb::Score s(sb::V200);
    sb::Staff& st = s.AddStaff();
    st.Bar(6).Note(Note::Quarter(-1));
    st.Bar(0).Ending(0x01).Note(Note::Quarter(-1));
    st.Bar(7).Ending(0x02).Note(Note::Quarter(-1));
    // The double bar stops the ending although it repeats nothing. The key makes the note at
    // position 0 a B flat, which measure 5 shows as B4 with an alteration of -1.
    st.Bar(1).Key(0x02, 0).Note(Note::Quarter(0));
    st.Bar(0).Note(Note::Quarter(0));
    const ts::Conversion c = xt::ConvertValid(s);
    EXPECT_TRUE(xt::SameLines(xt::MeasureLines(c.strXml, 3),
                              Cat({{"<measure number=\"3\">"},
                                   Barline("left", nullptr, {EndingLine("start", "2")}),
                                   kNote,
                                   Barline("right", "light-light", {EndingLine("stop", "2")}),
                                   {"</measure>"}})));
    const Lines part = xt::PartLines(c.strXml);
    // One stop in the whole part: neither the plain barline after measure 4 nor the closing
    // barline may stop the ending again.
    EXPECT_EQ(xt::CountLine(part, EndingLine("stop", "2")), 1u);
    EXPECT_TRUE(xt::SameLines(xt::MeasureLines(c.strXml, 5), Cat({{"<measure number=\"5\">"},
                                                                  Exp::Pitch("B", 4, -1),
                                                                  Barline("right", "light-heavy"),
                                                                  {"</measure>"}})));
}

// Each bit of the byte is an ending, bit 0 the first, listed from low to high with a comma and a
// space: 0x05 has bits 0 and 2 set and gives "1, 3"; 0x81 gives "1, 8".
TEST(BarlineTest, EndingNumbers) {
    const struct {
        uint8_t btEndings;
        const char* szNumbers;
    } kCases[] = {
        {0x01, "1"},    {0x02, "2"}, {0x03, "1, 2"}, {0x04, "3"},
        {0x05, "1, 3"}, {0x80, "8"}, {0x81, "1, 8"}, {0xFF, "1, 2, 3, 4, 5, 6, 7, 8"},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.szNumbers);
        xt::OneStaff o;
        // The second argument, 0x55, must not show: the numbers come from the first one alone.
        o.staff.Note(Note::Quarter(-1)).Bar(0).Ending(k.btEndings, 0x55).Note(Note::Quarter(-1));
        // The repeat close stops the ending, so the numbers are checked in both the start and the
        // stop.
        o.staff.Bar(7).Note(Note::Quarter(-1));
        const ts::Conversion c = xt::ConvertValid(o.score);
        const Lines part = xt::PartLines(c.strXml);
        EXPECT_TRUE(xt::HasRun(
            part,
            Cat({kBreak,
                 Barline("left", nullptr, {EndingLine("start", k.szNumbers)}),
                 kNote,
                 Barline("right", "light-heavy", {EndingLine("stop", k.szNumbers), kBackward}),
                 {"</measure>", "<measure number=\"3\">"},
                 kNote,
                 {"</measure>"}})));
    }
}

// An ending byte of 0 starts an ending with no numbers, which leaves nothing open to stop.
TEST(BarlineTest, EndingWithoutNumbers) {
    xt::OneStaff o;
    // Bar(7) would write a stop for an open ending, as in the test above. Here its barline holds
    // the repeat alone, and the last measure gets no barline to carry a stop either.
    o.staff.Note(Note::Quarter(-1)).Bar(0).Ending(0).Note(Note::Quarter(-1)).Bar(7);
    o.staff.Note(Note::Quarter(-1));
    const ts::Conversion c = xt::ConvertValid(o.score);
    EXPECT_TRUE(xt::SameLines(xt::PartLines(c.strXml),
                              Cat({{"<measure number=\"1\">"},
                                   xt::Divisions(4),
                                   kNote,
                                   kBreak,
                                   Barline("left", nullptr, {EndingLine("start", "")}),
                                   kNote,
                                   Barline("right", "light-heavy", {kBackward}),
                                   {"</measure>", "<measure number=\"3\">"},
                                   kNote,
                                   {"</measure>"}})));
}

// The cases together pin down a look-ahead: from a barline up to the next one, the first ending
// met counts, and its start goes into a left barline wherever in that stretch the ending stood.
// The stop goes into a right barline, at the latest at the end of the staff.
TEST(BarlineTest, FindingTheEnding) {
    const struct {
        const char* szName;
        void (*fnAdd)(sb::Staff&);
        Lines part;
    } kCases[] = {
        {"an ending before the first barline is never found",
         [](sb::Staff& st) {
             // The look-ahead begins at a barline, and none stands before this ending: neither a
             // start nor a stop comes out.
             st.Ending(0x01).Note(Note::Quarter(-1)).Bar(0).Note(Note::Quarter(-1));
         },
         Cat({{"<measure number=\"1\">"}, xt::Divisions(4), kNote, kBreak, kNote, {"</measure>"}})},
        {"an ending after the notes of the measure still starts it",
         [](sb::Staff& st) {
             // The ending comes after a note and a text, yet its start opens measure 2, ahead of
             // both. The left barline has therefore to be settled from what follows in the staff.
             st.Note(Note::Quarter(-1)).Bar(0).Note(Note::Quarter(-1)).Text(0, "x").Ending(0x02);
             st.Note(Note::Quarter(-1));
         },
         Cat({{"<measure number=\"1\">"},
              xt::Divisions(4),
              kNote,
              kBreak,
              Barline("left", nullptr, {EndingLine("start", "2")}),
              kNote,
              {"<direction placement=\"below\">", "<direction-type>",
               "<words relative-y=\"-20\">x</words>", "</direction-type>", "</direction>"},
              kNote,
              Barline("right", nullptr, {EndingLine("stop", "2")}),
              {"</measure>"}})},
        {"only the first of two endings counts",
         [](sb::Staff& st) {
             // The stop names ending 1 as well: the second ending does not replace the open one.
             st.Note(Note::Quarter(-1)).Bar(0).Ending(0x01).Ending(0x02).Note(Note::Quarter(-1));
         },
         Cat({{"<measure number=\"1\">"},
              xt::Divisions(4),
              kNote,
              kBreak,
              Barline("left", nullptr, {EndingLine("start", "1")}),
              kNote,
              Barline("right", nullptr, {EndingLine("stop", "1")}),
              {"</measure>"}})},
        {"the look-ahead stops at the next barline",
         [](sb::Staff& st) {
             // If the search ran past the next barline, ending 3 would already start in measure 2.
             st.Note(Note::Quarter(-1)).Bar(0).Note(Note::Quarter(-1)).Bar(0).Ending(0x04);
             st.Note(Note::Quarter(-1));
         },
         Cat({{"<measure number=\"1\">"},
              xt::Divisions(4),
              kNote,
              kBreak,
              kNote,
              {"</measure>", "<measure number=\"3\">"},
              Barline("left", nullptr, {EndingLine("start", "3")}),
              kNote,
              Barline("right", nullptr, {EndingLine("stop", "3")}),
              {"</measure>"}})},
        {"a new ending stops the open one where it starts",
         [](sb::Staff& st) {
             // The second Bar(0) would not stop an ending by itself. The new ending behind it
             // does, so measure 2 gets a right barline with no style: the stop stands before the
             // break, the start after it.
             st.Note(Note::Quarter(-1)).Bar(0).Ending(0x01).Note(Note::Quarter(-1));
             st.Bar(0).Ending(0x02).Note(Note::Quarter(-1));
         },
         Cat({{"<measure number=\"1\">"},
              xt::Divisions(4),
              kNote,
              kBreak,
              Barline("left", nullptr, {EndingLine("start", "1")}),
              kNote,
              Barline("right", nullptr, {EndingLine("stop", "1")}),
              {"</measure>", "<measure number=\"3\">"},
              Barline("left", nullptr, {EndingLine("start", "2")}),
              kNote,
              Barline("right", nullptr, {EndingLine("stop", "2")}),
              {"</measure>"}})},
        {"a local repeat close stops the ending before its repeat",
         [](sb::Staff& st) {
             // One right barline carries both marks, the stop of ending 1 first and then the
             // repeat with its count of 3.
             st.Note(Note::Quarter(-1)).Bar(0).Ending(0x01).Note(Note::Quarter(-1)).Bar(5, 3);
             st.Note(Note::Quarter(-1));
         },
         Cat({{"<measure number=\"1\">"},
              xt::Divisions(4),
              kNote,
              kBreak,
              Barline("left", nullptr, {EndingLine("start", "1")}),
              kNote,
              Barline("right", "light-heavy",
                      {EndingLine("stop", "1"), "<repeat direction=\"backward\" times=\"3\"/>"}),
              {"</measure>", "<measure number=\"3\">"},
              kNote,
              {"</measure>"}})},
        {"bar-style, ending, repeat in this order",
         [](sb::Staff& st) {
             // Three ways for an ending to meet a style. With Bar(6) the start stands between the
             // style and the repeat. Bar(1) has a right barline of its own for the stop. Bar(4)
             // has only a left one, so the stop of ending 3 goes into an extra right barline
             // without a style, and ending 4 starts in the left one.
             st.Note(Note::Quarter(-1)).Bar(6).Ending(0x03).Note(Note::Quarter(-1)).Bar(1);
             st.Ending(0x04).Note(Note::Quarter(-1)).Bar(4).Ending(0x08).Note(Note::Quarter(-1));
         },
         Cat({{"<measure number=\"1\">"},
              xt::Divisions(4),
              kNote,
              kBreak,
              Barline("left", "heavy-light", {EndingLine("start", "1, 2"), kForward}),
              kNote,
              Barline("right", "light-light", {EndingLine("stop", "1, 2")}),
              {"</measure>", "<measure number=\"3\">"},
              Barline("left", nullptr, {EndingLine("start", "3")}),
              kNote,
              Barline("right", nullptr, {EndingLine("stop", "3")}),
              {"</measure>", "<measure number=\"4\">"},
              Barline("left", "heavy-light", {EndingLine("start", "4"), kForward}),
              kNote,
              Barline("right", nullptr, {EndingLine("stop", "4")}),
              {"</measure>"}})},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.szName);
        xt::OneStaff o;
        k.fnAdd(o.staff);
        const ts::Conversion c = xt::ConvertValid(o.score);
        EXPECT_TRUE(xt::SameLines(xt::PartLines(c.strXml), k.part));
    }
}

// Barlines with no note before them keep the measure open and put their marks into it.
TEST(BarlineTest, BarlinesWithoutNotes) {
    // A break needs a note since the last one and a note still to come; without them a barline's
    // marks land where it stands. A section close right after a plain barline thus writes its
    // right barline before the note of measure 2, and a repeat close followed by a repeat open
    // makes one break, not two.
    const struct {
        const char* szName;
        void (*fnAdd)(sb::Staff&);
        Lines part;
    } kCases[] = {
        {"master repeat open at the start of the staff",
         [](sb::Staff& st) { st.Bar(6).Note(Note::Quarter(-1)); },
         Cat({{"<measure number=\"1\">"},
              xt::Divisions(4),
              Barline("left", "heavy-light", {kForward}),
              kNote,
              {"</measure>"}})},
        {"single barlines before and between notes",
         [](sb::Staff& st) {
             // Two barlines open nothing before the first note, and three between the notes break
             // once, so the part has two measures.
             st.Bar(0).Bar(0).Note(Note::Quarter(-1)).Bar(0).Bar(0).Bar(0).Note(Note::Quarter(-1));
         },
         Cat({{"<measure number=\"1\">"}, xt::Divisions(4), kNote, kBreak, kNote, {"</measure>"}})},
        {"a system break before the first note stays in the first measure",
         [](sb::Staff& st) { st.Bar(0x86).Note(Note::Quarter(-1)); },
         Cat({{"<measure number=\"1\">"},
              xt::Divisions(4),
              kNewSystem,
              Barline("left", "heavy-light", {kForward}),
              kNote,
              {"</measure>"}})},
        {"a system break that opens no measure stands where it is",
         [](sb::Staff& st) {
             // Bar(0) has already opened measure 2, so Bar(0x80) only breaks the system, at its
             // place after the text. It also ends the look-ahead of Bar(0): the ending is found
             // from Bar(0x80), and its left barline stands after the text, not at the head of the
             // measure.
             st.Note(Note::Quarter(-1))
                 .Bar(0)
                 .Text(0, "x")
                 .Bar(0x80)
                 .Ending(1)
                 .Note(Note::Quarter(-1));
         },
         Cat({{"<measure number=\"1\">"},
              xt::Divisions(4),
              kNote,
              kBreak,
              {"<direction placement=\"below\">", "<direction-type>",
               "<words relative-y=\"-20\">x</words>", "</direction-type>", "</direction>"},
              kNewSystem,
              Barline("left", nullptr, {EndingLine("start", "1")}),
              kNote,
              Barline("right", nullptr, {EndingLine("stop", "1")}),
              {"</measure>"}})},
        {"a repeat open right after a barline",
         [](sb::Staff& st) { st.Note(Note::Quarter(-1)).Bar(0).Bar(6).Note(Note::Quarter(-1)); },
         Cat({{"<measure number=\"1\">"},
              xt::Divisions(4),
              kNote,
              kBreak,
              Barline("left", "heavy-light", {kForward}),
              kNote,
              {"</measure>"}})},
        {"a repeat close, then a repeat open",
         [](sb::Staff& st) { st.Note(Note::Quarter(-1)).Bar(7).Bar(6).Note(Note::Quarter(-1)); },
         Cat({{"<measure number=\"1\">"},
              xt::Divisions(4),
              kNote,
              Barline("right", "light-heavy", {kBackward}),
              kBreak,
              Barline("left", "heavy-light", {kForward}),
              kNote,
              {"</measure>"}})},
        {"a section close with no notes before it lands in the open measure",
         [](sb::Staff& st) { st.Note(Note::Quarter(-1)).Bar(0).Bar(3).Note(Note::Quarter(-1)); },
         Cat({{"<measure number=\"1\">"},
              xt::Divisions(4),
              kNote,
              kBreak,
              Barline("right", "light-heavy"),
              kNote,
              {"</measure>"}})},
        // More in LastBarlineTest.
        {"a barline at the end opens no measure",
         [](sb::Staff& st) { st.Note(Note::Quarter(-1)).Bar(0); },
         Cat({{"<measure number=\"1\">"}, xt::Divisions(4), kNote, {"</measure>"}})},
        {"directions alone do not make a measure",
         [](sb::Staff& st) {
             // Between the barlines stands only a tempo, so the second one opens nothing, and the
             // tempo and the note share measure 2.
             st.Note(Note::Quarter(-1)).Bar(0).Tempo(0, 0, 60, 2).Bar(0).Note(Note::Quarter(-1));
         },
         Cat({{"<measure number=\"1\">"},
              xt::Divisions(4),
              kNote,
              kBreak,
              {"<direction placement=\"below\">", "<direction-type>", "<metronome>",
               "<beat-unit>quarter</beat-unit>", "<per-minute>60</per-minute>", "</metronome>",
               "</direction-type>", "<sound tempo=\"60\"/>", "</direction>"},
              kNote,
              {"</measure>"}})},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.szName);
        xt::OneStaff o;
        k.fnAdd(o.staff);
        const ts::Conversion c = xt::ConvertValid(o.score);
        EXPECT_TRUE(xt::SameLines(xt::PartLines(c.strXml), k.part));
    }
}

// Rests, chords and rest chords make a measure as notes do.
TEST(BarlineTest, EveryKindOfNoteOpensAMeasure) {
    // Each line puts another kind of note before a barline, and each of these barlines has to open
    // a measure: the five objects give measures 1 to 5.
    xt::OneStaff o;
    o.staff.Rest(Note::Quarter()).Bar(0);
    o.staff.Chord(Note::Quarter(), {Note::Quarter(-1)}).Bar(0);
    // Neither this chord nor the next is given a member. Measure 3 still has content, while
    // measure 4 comes out empty.
    o.staff.RestChord(Note::Quarter(), sb::Objs(sb::V200)).Bar(0);
    o.staff.Chord(Note::Quarter(), sb::Objs(sb::V200)).Bar(0);
    o.staff.Note(Note::Quarter(-1));
    const ts::Conversion c = xt::ConvertValid(o.score);
    const Lines part = xt::PartLines(c.strXml);
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        // The empty chord writes nothing, but its measure is there, as an empty element.
        EXPECT_EQ(xt::CountLine(part, "<measure number=\"" + std::to_string(n) +
                                          (n == 4 ? "\"/>" : "\">")),
                  1u);
    }
    // The last note has no barline behind it, so no sixth measure may open.
    EXPECT_EQ(xt::CountLine(part, "<measure number=\"6\">"), 0u);
    // The counts above say nothing of the order; this run does, and it shows that measure 4 has no
    // closing tag of its own.
    EXPECT_TRUE(
        xt::HasRun(part, {"</measure>", "<measure number=\"4\"/>", "<measure number=\"5\">"}));
}

// Every part starts at the document's first measure number, and repeats do not restart it.
TEST(BarlineTest, MeasureNumbers) {
    // The largest 16-bit start is here for the numbers that follow it: after 32767 comes 32768,
    // not a wrap to -32768. The start of -3 reaches measure 0 as its fourth.
    const int16_t kStarts[] = {1, 0, -3, 5, 32767, -32768};
    for (int16_t nStart : kStarts) {
        SCOPED_TRACE(nStart);
        sb::Score s(sb::V200);
        s.MeasureStart(nStart);
        for (int nStaff = 0; nStaff < 2; ++nStaff) {
            sb::Staff& st = s.AddStaff("S" + std::to_string(nStaff)).EndingBar(2);
            // The repeat open comes before any note and opens nothing. The repeat close, the
            // double bar and the single barline each open one measure, so a part has four.
            st.Bar(6).Note(Note::Quarter(-1)).Bar(7).Note(Note::Quarter(-1));
            st.Bar(1).Ending(1).Rest(Note::Quarter()).Bar(0).Note(Note::Quarter(-1));
        }
        const ts::Conversion c = xt::ConvertValid(s);
        // The second part has to give the same numbers as the first, not run on from it.
        for (int nPart = 1; nPart <= 2; ++nPart) {
            SCOPED_TRACE(nPart);
            Lines numbers;
            for (const std::string& l : xt::PartLines(c.strXml, nPart))
                if (l.compare(0, 8, "<measure") == 0) numbers.push_back(l);
            Lines expected;
            // The sum is an int, so it can pass the 16-bit range. Only a part that starts at 0
            // marks a measure as implicit, and only its first one: the 0 that the start of -3
            // reaches is an ordinary measure.
            for (int i = 0; i < 4; ++i)
                expected.push_back("<measure number=\"" + std::to_string(nStart + i) +
                                   (i == 0 && nStart == 0 ? "\" implicit=\"yes\">" : "\">"));
            EXPECT_TRUE(xt::SameLines(numbers, expected));
        }
    }
}

} // namespace
