// Double barlines end the measure before them: a key change or an ending after one comes in the
// next measure, after the double bar.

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

// The cases write their notes as quarters at staff position -1. A lower number is a higher line or
// space and 0 is B4, the treble clef's middle line, so -1 reads as C5.
const Lines kNote = Exp::Pitch("C", 5);
// Its place before kBreak in the expected lines shows that the style belongs to the measure it
// ends.
const Lines kDoubleBar = {"<barline location=\"right\">", "<bar-style>light-light</bar-style>",
                          "</barline>"};
// Two measures are expected where this stands; measure 1's opening tag and the last closing tag
// come from the loop below.
const Lines kBreak = {"</measure>", "<measure number=\"2\">"};

TEST(DoubleBarlineTest, EndsItsMeasure) {
    const struct {
        const char* szName;
        std::function<void(sb::Staff&)> fnAdd;
        Lines part;
    } kCases[] = {
        {"before a key change",
         [](sb::Staff& st) {
             // 0x24 holds the bits for F sharp (0x20) and C sharp (0x04), hence two fifths, and
             // the C after it is expected sharp.
             st.Note(Note::Quarter(-1)).Bar(1).Key(0, 0x24).Note(Note::Quarter(-1));
         },
         Cat({kNote,
              kDoubleBar,
              kBreak,
              {"<attributes>", "<key>", "<fifths>2</fifths>", "</key>", "</attributes>"},
              Exp::Pitch("C", 5, 1)})},
        {"with a fermata still waiting",
         [](sb::Staff& st) {
             // No note follows the fermata before the barline, so it goes onto the barline itself,
             // and the next measure's note carries none.
             st.Note(Note::Quarter(-1)).TempVar(-8, 0, 1).Bar(1).Note(Note::Quarter(-1));
         },
         Cat({kNote,
              {"<barline location=\"right\">", "<bar-style>light-light</bar-style>",
               "<fermata type=\"upright\"/>", "</barline>"},
              kBreak,
              kNote})},
        {"before an ending: the next measure's left barline has no bar-style",
         [](sb::Staff& st) {
             // The ending still runs when the staff ends, which is why a stop is expected on the
             // last right barline.
             st.Note(Note::Quarter(-1)).Bar(1).Ending(0x02).Note(Note::Quarter(-1));
         },
         Cat({kNote,
              kDoubleBar,
              kBreak,
              {"<barline location=\"left\">", "<ending type=\"start\" number=\"2\"/>",
               "</barline>"},
              kNote,
              {"<barline location=\"right\">", "<ending type=\"stop\" number=\"2\"/>",
               "</barline>"}})},
        {"with a system break, which starts the next measure",
         [](sb::Staff& st) { st.Note(Note::Quarter(-1)).Bar(0x81).Note(Note::Quarter(-1)); },
         Cat({kNote, kDoubleBar, kBreak, {"<print new-system=\"yes\"/>"}, kNote})},
        {"after a barline: it closes the measure before, not the one after",
         [](sb::Staff& st) {
             // No note stands between the two barlines, so they make one measure break, not two.
             // The second gives measure 1 its style, while the clef between them moves into
             // measure 2.
             st.Note(Note::Quarter(-1)).Bar(0).Clef(0).Bar(1).Note(Note::Quarter(-1));
         },
         Cat({kNote,
              kDoubleBar,
              kBreak,
              {"<attributes>", "<clef>", "<sign>G</sign>", "<line>2</line>", "</clef>",
               "</attributes>"},
              kNote})},
        {"after a section close, whose bar-style stays",
         [](sb::Staff& st) { st.Note(Note::Quarter(-1)).Bar(3).Bar(1).Note(Note::Quarter(-1)); },
         Cat({kNote,
              {"<barline location=\"right\">", "<bar-style>light-heavy</bar-style>", "</barline>"},
              kBreak,
              kNote})},
        {"at the staff's start, where it can only stand on the left",
         [](sb::Staff& st) { st.Bar(1).Ending(0x01).Note(Note::Quarter(-1)); },
         Cat({{"<barline location=\"left\">", "<bar-style>light-light</bar-style>",
               "<ending type=\"start\" number=\"1\"/>", "</barline>"},
              kNote,
              {"<barline location=\"right\">", "<ending type=\"stop\" number=\"1\"/>",
               "</barline>"}})},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.szName);
        xt::OneStaff o;
        k.fnAdd(o.staff);
        const ts::Conversion c = xt::ConvertValid(o.score);
        // The whole part is compared, so a surplus measure or a barline on the wrong side fails
        // the case.
        EXPECT_TRUE(xt::SameLines(
            xt::PartLines(c.strXml),
            Cat({{"<measure number=\"1\">"}, xt::Divisions(4), k.part, {"</measure>"}})));
    }
}

} // namespace
