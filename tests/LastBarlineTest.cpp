// Barlines with no note, rest or chord after them, as many scores end: they open no empty
// measure, and the staff's closing barline takes the style of the first section close or repeat
// close among them.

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

// Expected output for Note::Quarter(-1): staff positions count downward from the middle line, so
// with no clef added by the test -1 comes out as C5.
const Lines kNote = Exp::Pitch("C", 5);

// Children are written in the order passed, so callers must give them as the converter emits them:
// style, then ending or fermata, then repeat.
Lines Closing(const Lines& children) {
    return Cat({{"<barline location=\"right\">"}, children, {"</barline>"}});
}
const std::string kLightHeavy = "<bar-style>light-heavy</bar-style>";
// Has no times attribute: this is the form expected for a repeat played twice, while a count of 3
// is spelled out in its own case.
const std::string kBackward = "<repeat direction=\"backward\"/>";

// One trailing-barline scenario. The expected lines stop short of the measure's end tag, which
// ExpectLastBars appends; an empty list means that the measure ends without a right barline.
struct LastBarCase {
    const char* szName;
    // Goes to EndingBar. In the cases below, 0 gives light-heavy after a plain barline, 3 gives
    // light-light and 2 writes no closing barline.
    uint8_t btEndingBar;
    std::function<void(sb::Staff&)> fnAdd; // after one C5 quarter
    Lines after;                           // what follows that note up to the end of the part
};

// Builds a fresh score for each case and compares the whole part with a single measure, so a stray
// second measure, left barline or print element fails the case without an assertion of its own.
// Divisions are 4 because the part holds a quarter note.
void ExpectLastBars(const std::vector<LastBarCase>& cases) {
    for (const LastBarCase& k : cases) {
        SCOPED_TRACE(k.szName);
        sb::Score s(sb::V200);
        sb::Staff& st = s.AddStaff().EndingBar(k.btEndingBar);
        st.Note(Note::Quarter(-1));
        k.fnAdd(st);
        const ts::Conversion c = xt::ConvertValid(s);
        EXPECT_TRUE(xt::SameLines(
            xt::PartLines(c.strXml),
            Cat({{"<measure number=\"1\">"}, xt::Divisions(4), kNote, k.after, {"</measure>"}})));
    }
}

// Most cases use closing code 2, under which any right barline in the output could come only from
// the trailing barlines. In the last case, the clef, dynamic and text added around two barlines
// must all land in measure 1, in the order added and ahead of its closing barline.
TEST(LastBarlineTest, OpensNoEmptyMeasure) {
    ExpectLastBars({
        {"a single barline", 0, [](sb::Staff& st) { st.Bar(0); }, Closing({kLightHeavy})},
        {"no closing barline", 2, [](sb::Staff& st) { st.Bar(0); }, {}},
        {"a double barline: the closing code holds", 3, [](sb::Staff& st) { st.Bar(1); },
         Closing({"<bar-style>light-light</bar-style>"})},
        {"repeat opens write no left side", 2, [](sb::Staff& st) { st.Bar(4).Bar(6).Bar(2); }, {}},
        {"a system break writes no print", 2, [](sb::Staff& st) { st.Bar(0x80); }, {}},
        {"no ending starts after it", 2, [](sb::Staff& st) { st.Bar(0).Ending(0x01); }, {}},
        {"what follows goes into the open measure", 0,
         [](sb::Staff& st) { st.Bar(0).Clef(1).Dynamic(8, 0, 5).Bar(0).Text(-9, "fine"); },
         Cat({{"<attributes>", "<clef>", "<sign>F</sign>", "<line>4</line>", "</clef>",
               "</attributes>", "<direction placement=\"below\">", "<direction-type>",
               "<dynamics relative-y=\"-100\">", "<f/>", "</dynamics>", "</direction-type>",
               "</direction>", "<direction placement=\"above\">", "<direction-type>",
               "<words relative-y=\"70\">fine</words>", "</direction-type>", "</direction>"},
              Closing({kLightHeavy})})},
    });
}

// Styles 3, 5 and 7 override the closing code, even where that code alone would write nothing.
// 0x83 is style 3 with the 0x80 system-break bit set, and must still count as a section close. For
// Bar(0).Bar(7).Bar(5, 4).Bar(3), the plain barline is passed over and 7 wins: had 5 won,
// times="4" would appear, and had 3 won, there would be no repeat.
TEST(LastBarlineTest, ClosingBarlineTakesItsStyle) {
    ExpectLastBars({
        {"a section close with no closing code", 2, [](sb::Staff& st) { st.Bar(3); },
         Closing({kLightHeavy})},
        {"a section close over a closing double bar", 3, [](sb::Staff& st) { st.Bar(3); },
         Closing({kLightHeavy})},
        {"a section close over the closing repeat", 1, [](sb::Staff& st) { st.Bar(3); },
         Closing({kLightHeavy})},
        {"a section close over an invisible closing barline", 4,
         [](sb::Staff& st) { st.Bar(0x83); }, Closing({kLightHeavy})},
        {"a local repeat close with its count", 2, [](sb::Staff& st) { st.Bar(5, 3); },
         Closing({kLightHeavy, "<repeat direction=\"backward\" times=\"3\"/>"})},
        {"a local repeat close played twice", 0, [](sb::Staff& st) { st.Bar(5, 2); },
         Closing({kLightHeavy, kBackward})},
        {"a master repeat close", 3, [](sb::Staff& st) { st.Bar(7); },
         Closing({kLightHeavy, kBackward})},
        {"the first of them counts", 2, [](sb::Staff& st) { st.Bar(0).Bar(7).Bar(5, 4).Bar(3); },
         Closing({kLightHeavy, kBackward})},
        {"a fermata waiting at it goes on the closing barline", 2,
         [](sb::Staff& st) { st.TempVar(-8, 0, 1).Bar(3); },
         Closing({kLightHeavy, "<fermata type=\"upright\"/>"})},
    });
}

// An ending open at the trailing barline is stopped by the closing barline, before its repeat.
TEST(LastBarlineTest, StopsAnOpenEnding) {
    sb::Score s(sb::V200);
    // The first Bar(0) has a note after it, so it does open measure 2, where the ending starts.
    // Bar(7) alone is trailing, and it supplies the repeat that follows the ending's stop.
    s.AddStaff()
        .EndingBar(0)
        .Note(Note::Quarter(-1))
        .Bar(0)
        .Ending(0x01)
        .Note(Note::Quarter(-1))
        .Bar(7);
    const ts::Conversion c = xt::ConvertValid(s);
    EXPECT_TRUE(xt::SameLines(
        xt::PartLines(c.strXml),
        Cat({{"<measure number=\"1\">"},
             xt::Divisions(4),
             kNote,
             {"</measure>", "<measure number=\"2\">", "<barline location=\"left\">",
              "<ending type=\"start\" number=\"1\"/>", "</barline>"},
             kNote,
             Closing({kLightHeavy, "<ending type=\"stop\" number=\"1\"/>", kBackward}),
             {"</measure>"}})));
}

// A staff of barlines only, and the second voice of a measure that ends at a trailing barline.
TEST(LastBarlineTest, NoNotesAndTwoVoices) {
    {
        sb::Score s(sb::V200);
        // Closing code 2 writes nothing by itself, so the light-heavy style and the repeat must
        // come from Bar(7), after Bar(0) is passed over.
        s.AddStaff().EndingBar(2).Bar(0).Bar(7);
        const ts::Conversion c = xt::ConvertValid(s);
        // One measure is still written for a staff without notes, with divisions of 1 as there is
        // no duration to subdivide.
        EXPECT_TRUE(xt::SameLines(xt::PartLines(c.strXml), Cat({{"<measure number=\"1\">"},
                                                                xt::Divisions(1),
                                                                Closing({kLightHeavy, kBackward}),
                                                                {"</measure>"}})));
    }
    sb::Score s(sb::V200);
    // Opposite stems split the chord into two voices: position -3 with stem up becomes E5 in voice
    // 1, position 2 with stem down becomes G4 in voice 2.
    s.AddStaff()
        .EndingBar(0)
        .Chord(Note::Quarter(), {Note::Quarter(-3).Stem(1), Note::Quarter(2).Stem(2)})
        .Bar(0);
    const ts::Conversion c = xt::ConvertValid(s);
    // The backup of 4 divisions, one quarter, returns to the start of the measure for voice 2. The
    // closing barline must come once, after the second voice, not between the two.
    EXPECT_TRUE(
        xt::SameLines(xt::PartLines(c.strXml), Cat({{"<measure number=\"1\">"},
                                                    xt::Divisions(4),
                                                    Exp::Pitch("E", 5).Voice(1).Stem("up"),
                                                    xt::Backup(4),
                                                    Exp::Pitch("G", 4).Voice(2).Stem("down"),
                                                    Closing({kLightHeavy}),
                                                    {"</measure>"}})));
}

} // namespace
