// Bar rests: a whole rest alone in its bar lasts the bar of the time signature in force, in any
// metre; anything else keeps its written value.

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

// The expected note block of a whole rest. The duration counts divisions of a quarter, so the rest
// reads 12 in a 3/4 bar at 4 divisions, and 8 for its written four quarters at 2.
Lines WholeRest(int nDuration) {
    return Exp::Rest().Dur(nDuration).Type("whole");
}

// One staff to build and what its whole rests must last. The divisions belong to the expectation,
// since a duration means a length only together with them: 24 at 8 divisions is three quarters.
struct BarRestCase {
    const char* szName;
    // A std::function because the builders capture the test's whole note by reference; a plain
    // function pointer could not hold them.
    std::function<void(sb::Staff&)> fnAdd;
    int nDivisions;
    std::vector<int> durations; // of the staff's whole rests
};

// The divisions and the whole rests of the staff.
void ExpectBarRests(const std::vector<BarRestCase>& cases) {
    for (const BarRestCase& k : cases) {
        SCOPED_TRACE(k.szName);
        xt::OneStaff o;
        k.fnAdd(o.staff);
        const ts::Conversion c = xt::ConvertValid(o.score);
        const Lines part = xt::PartLines(c.strXml);
        EXPECT_TRUE(xt::HasRun(part, xt::Divisions(k.nDivisions)));
        std::vector<Lines> rests;
        // Rests of other values and whole notes are passed over. The rest mark has to be the
        // second line of the block.
        for (const Lines& note : xt::NoteBlocks(part))
            if (xt::CountLine(note, "<type>whole</type>") == 1 && note[1] == "<rest/>")
                rests.push_back(note);
        // An assertion that leaves the function, because the loop below indexes both lists with
        // one counter and would run past the shorter one. The cases after a failed count are not
        // run.
        ASSERT_EQ(rests.size(), k.durations.size());
        // A voice line may stand between the duration and the type.
        for (size_t i = 0; i < rests.size(); ++i)
            EXPECT_EQ(rests[i][2], "<duration>" + std::to_string(k.durations[i]) + "</duration>");
    }
}

// Time takes the beats and the beat unit as a power of two: Time(6, 3) is 6/8, three quarters. The
// bar in quarters is beats times 4 over the unit; 7/64 gives 7/16 of a quarter, so 16 divisions
// and a duration of 7.
TEST(BarRestTest, LastsTheBarOfItsMetre) {
    const Note whole = Note::Whole();
    ExpectBarRests({
        {"3/4", [&](sb::Staff& st) { st.Time(3, 2).Rest(whole).Bar(0); }, 1, {3}},
        {"6/8", [&](sb::Staff& st) { st.Time(6, 3).Rest(whole); }, 1, {3}},
        {"5/4", [&](sb::Staff& st) { st.Time(5, 2).Bar(0).Rest(whole).Bar(0); }, 1, {5}},
        // Three eighths need half quarters.
        {"3/8", [&](sb::Staff& st) { st.Time(3, 3).Rest(whole); }, 2, {3}},
        {"3/2", [&](sb::Staff& st) { st.Time(3, 1).Rest(whole); }, 1, {6}},
        {"1/1", [&](sb::Staff& st) { st.Time(1, 0).Rest(whole); }, 1, {4}},
        {"7/64", [&](sb::Staff& st) { st.Time(7, 6).Rest(whole); }, 16, {7}},
        {"127/4", [&](sb::Staff& st) { st.Time(127, 2).Rest(whole); }, 1, {127}},
        {"4/4 as before", [&](sb::Staff& st) { st.Time(4, 2).Rest(whole); }, 1, {4}},
        {"2/2 as before", [&](sb::Staff& st) { st.Time(2, 1, 2).Rest(whole); }, 1, {4}},
        {"in the divisions of the staff",
         [&](sb::Staff& st) {
             // With the eighths the divisions are 8, and the rest has to follow: three quarters
             // times 8 are 24.
             st.Time(6, 3).Note(Note::Eighth()).Bar(0).Rest(whole).Bar(0).Note(Note::Eighth());
         },
         8,
         {24}},
        {"beside a clef, key, dynamic, text, ending and a later time signature",
         [&](sb::Staff& st) {
             // None of these objects is a note, so the rest still counts as alone. The 2/4 behind
             // it comes too late for its own bar: three quarters at 4 divisions give 12, not 8.
             st.Time(3, 2).Note(Note::Half().Dot()).Bar(0).Ending(1).Clef(1).Key(0, 0x20);
             st.Dynamic(8, 0, 2).Text(-9, "tacet").Rest(whole).Time(2, 2);
             st.Bar(7).Note(Note::Half());
         },
         4,
         {12}},
        // The time signature in force: the last one before the rest.
        {"through changes of metre",
         [&](sb::Staff& st) {
             // Of the two signatures in the second bar the 9/8 wins. At 2 divisions the bars of
             // 1.5, 4.5 and 2 quarters become 3, 9 and 4.
             st.Time(3, 3).Rest(whole).Bar(0).Time(2, 2).Time(9, 3).Rest(whole).Bar(0);
             st.Time(2, 2).Rest(whole);
         },
         2,
         {3, 9, 4}},
    });
}

// The written value is four quarters, changed by dots and triplet: dotted, 6 quarters at 2
// divisions are 12; double-dotted, 7 at 4 are 28; two thirds of 4 at 3 are 8. The last cases
// bracket the usable signatures: 127 beats pass in the test above and 128 fail here, a 64th unit
// passes and a 128th does not.
TEST(BarRestTest, OtherRestsKeepTheirValue) {
    const Note whole = Note::Whole();
    ExpectBarRests({
        {"no time signature", [&](sb::Staff& st) { st.Rest(whole); }, 1, {4}},
        {"a time signature after it only",
         [&](sb::Staff& st) { st.Rest(whole).Time(3, 2).Bar(0).Rest(whole); },
         1,
         {4, 3}},
        {"with a note in the bar",
         [&](sb::Staff& st) { st.Time(3, 2).Rest(whole).Note(Note::Half()); },
         2,
         {8}},
        {"with a grace note in the bar",
         [&](sb::Staff& st) { st.Time(3, 2).Note(Note::Eighth().Grace()).Rest(whole); },
         8,
         {32}},
        {"two whole rests in the bar",
         [&](sb::Staff& st) { st.Time(3, 2).Rest(whole).Rest(whole); },
         1,
         {4, 4}},
        {"with a chord in the bar",
         [&](sb::Staff& st) { st.Time(3, 2).Rest(whole).Chord(Note::Half(), {Note::Half()}); },
         2,
         {8}},
        {"with a rest chord in the bar",
         [&](sb::Staff& st) { st.Time(3, 2).RestChord(Note::Half(), {Note::Half()}).Rest(whole); },
         2,
         {8}},
        {"a dotted whole rest",
         [&](sb::Staff& st) { st.Time(3, 2).Rest(Note::Whole().Dot()); },
         2,
         {12}},
        {"a double-dotted whole rest",
         [&](sb::Staff& st) { st.Time(3, 2).Rest(Note::Whole().DoubleDot()); },
         4,
         {28}},
        {"a whole rest in a triplet",
         [&](sb::Staff& st) { st.Time(3, 2).Rest(Note::Whole().Triplet(2)); },
         3,
         {8}},
        {"a whole rest chord",
         [&](sb::Staff& st) { st.Time(3, 2).RestChord(whole, {Note::Half()}); },
         2,
         {8}},
        {"a whole rest in a chord",
         [&](sb::Staff& st) {
             // The rest is a member of the chord, not an object of the staff, so the 3/4 bar does
             // not shorten it.
             sb::Objs m = st.Members();
             m.Rest(whole);
             st.Time(3, 2).Chord(whole, m);
         },
         1,
         {4}},
        {"no beats", [&](sb::Staff& st) { st.Time(0, 2).Rest(whole); }, 1, {4}},
        {"128 beats", [&](sb::Staff& st) { st.Time(128, 2).Rest(whole); }, 1, {4}},
        {"negative beats", [&](sb::Staff& st) { st.Time(-3, 2).Rest(whole); }, 1, {4}},
        {"a 128th beat", [&](sb::Staff& st) { st.Time(3, 7).Rest(whole); }, 1, {4}},
        // The stored beat exponent counts, not its low five bits.
        {"a beat exponent beyond its low bits",
         [&](sb::Staff& st) { st.Time(3, 0x22).Rest(whole); },
         1,
         {4}},
    });
}

// A choir whose alto rests for the first bar; the tenor has no time signature of its own.
TEST(BarRestTest, InAChoirPart) {
    sb::Score s(sb::V200);
    s.AddStaff("Soprano")
        .EndingBar(2)
        .Time(3, 2)
        .Note(Note::Half().Dot())
        .Bar(0)
        .Note(Note::Half().Dot());
    s.AddStaff("Alto")
        .EndingBar(2)
        .Time(3, 2)
        .Rest(Note::Whole())
        .Bar(0)
        .Note(Note::Half())
        .Note(Note::Quarter());
    // Without a signature of its own the staff does not borrow the 3/4 of the staves above.
    s.AddStaff("Tenor").EndingBar(2).Rest(Note::Whole()).Bar(0).Note(Note::Half());
    const ts::Conversion c = xt::ConvertValid(s);
    // Part 2 is the alto: three quarters at 4 divisions.
    EXPECT_TRUE(xt::SameLines(xt::MeasureLines(c.strXml, 1, 2),
                              Cat({{"<measure number=\"1\">"},
                                   xt::Divisions(4),
                                   {"<attributes>", "<time>", "<beats>3</beats>",
                                    "<beat-type>4</beat-type>", "</time>", "</attributes>"},
                                   WholeRest(12),
                                   {"</measure>"}})));
    // Four quarters at 2 divisions, and no time element. The divisions differ from part to part.
    EXPECT_TRUE(xt::SameLines(
        xt::MeasureLines(c.strXml, 1, 3),
        Cat({{"<measure number=\"1\">"}, xt::Divisions(2), WholeRest(8), {"</measure>"}})));
}

} // namespace
