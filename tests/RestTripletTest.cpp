// Rests in triplets: three in the time of two like the notes beside them, with the triplet's
// ratio and bracket, wherever a rest stands (alone, in a chord, as a rest chord, in two voices).

#include "XmlTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using sb::Note;
using xt::Backup;
using xt::Cat;
using xt::Exp;
using xt::Forward;
using xt::Lines;

// Rests carry no placement in their tuplet tags, as these two constants show. The tuplet tags
// expected on notes are spelled out in the rows with placement="below".
const std::string kStart = "<tuplet type=\"start\"/>";
const std::string kStop = "<tuplet type=\"stop\"/>";

// nDuration is the final length, already cut to two thirds: at 12 divisions to the quarter a plain
// eighth is 6, so a triplet eighth is passed as 4.
Exp Rest(int nDuration, const std::string& strType) {
    return Exp::Rest().Dur(nDuration).Type(strType).TimeMod();
}
// An eighth C5 in a triplet; without a stem of its own it is drawn down, its bracket below.
Exp C5(int nDuration) {
    // Position -1 in the rows below is this C5. Positions count downwards: -3 gives E5, 1 gives A4
    // and 2 gives G4.
    return Exp::Pitch("C", 5).Dur(nDuration).Type("eighth").TimeMod();
}

// Every row expects 12 divisions, which keep a triplet eighth (4), a triplet quarter (8) and a
// dotted triplet quarter (12 * 3/2 * 2/3 = 12) whole.
TEST(RestTripletTest, RestsInTriplets) {
    const std::vector<xt::MeasureCase> kCases = {
        {"a triplet that starts with a rest",
         [](sb::Staff& st) {
             // Triplet(1), (2) and (3) mark the first, middle and last member: 1 brings the
             // tuplet's start, 3 its stop. A middle note gets empty notations, a middle rest none.
             st.Rest(Note::Eighth().Triplet(1)).Note(Note::Eighth(-1).Triplet(2));
             st.Note(Note::Eighth(-1).Triplet(3));
         },
         Cat({{"<measure number=\"1\">"},
              xt::Divisions(12),
              Rest(4, "eighth").Notation(kStart),
              C5(4).EmptyNotations(),
              C5(4).Notation("<tuplet type=\"stop\" placement=\"below\"/>"),
              {"</measure>"}})},
        {"rests inside and at the end: the inner one has no notations",
         [](sb::Staff& st) {
             st.Note(Note::Eighth(-1).Triplet(1)).Rest(Note::Eighth().Triplet(2));
             st.Rest(Note::Eighth().Triplet(3));
         },
         Cat({{"<measure number=\"1\">"},
              xt::Divisions(12),
              C5(4).Notation("<tuplet type=\"start\" placement=\"below\"/>"),
              Rest(4, "eighth"),
              Rest(4, "eighth").Notation(kStop),
              {"</measure>"}})},
        {"a dotted rest in a triplet",
         [](sb::Staff& st) { st.Rest(Note::Quarter().Dot().Triplet(1)); },
         Cat({{"<measure number=\"1\">"},
              xt::Divisions(12),
              Rest(12, "quarter").Dots(1).Notation(kStart),
              {"</measure>"}})},
        {"the tuplet before a fermata",
         [](sb::Staff& st) { st.TempVar(-8, 0, 1).Rest(Note::Eighth().Triplet(3)); },
         Cat({{"<measure number=\"1\">"},
              xt::Divisions(12),
              Rest(4, "eighth").Notation(kStop).Notation("<fermata type=\"upright\"/>"),
              {"</measure>"}})},
        {"a rest of a chord",
         [](sb::Staff& st) {
             // The rest and the note are expected one after the other, 4 and then 12, with no
             // backup between them.
             sb::Objs m = st.Members();
             m.Rest(Note::Eighth().Triplet(1)).Note(Note::Quarter(-1));
             st.Chord(Note::Quarter(-1), m);
         },
         Cat({{"<measure number=\"1\">"},
              xt::Divisions(12),
              Rest(4, "eighth").Notation(kStart),
              Exp::Pitch("C", 5).Dur(12),
              {"</measure>"}})},
        // The rest chord's own value: the rest, then its note as a second part over the same time.
        {"the rest of a rest chord",
         [](sb::Staff& st) {
             // Rest and note each open a tuplet of their own, since they stand in different
             // voices. Stem(2) is a stem down, Stem(1) one up.
             st.RestChord(Note::Eighth().Triplet(1), {Note::Eighth(1).Stem(2).Triplet(1)});
         },
         Cat({{"<measure number=\"1\">"},
              xt::Divisions(12),
              Rest(4, "eighth").Voice(1).Notation(kStart),
              Backup(4),
              Exp::Pitch("A", 4).Dur(4).Voice(2).Type("eighth").TimeMod().Stem("down").Notation(
                  "<tuplet type=\"start\" placement=\"below\"/>"),
              {"</measure>"}})},
        // Voice 1 is three triplet rests and the chord's upper note; voice 2 waits for the rests.
        {"voice lengths in two voices",
         [](sb::Staff& st) {
             // Each rest lasts 12 * 2/3 = 8, so the three fill 24. With the chord's 12, voice 1 is
             // 36 long: the backup returns over all 36, and voice 2 skips 24 to reach the chord.
             st.Rest(Note::Quarter().Triplet(1)).Rest(Note::Quarter().Triplet(2));
             st.Rest(Note::Quarter().Triplet(3));
             st.Chord(Note::Quarter(), {Note::Quarter(-3).Stem(1), Note::Quarter(2).Stem(2)});
         },
         Cat({{"<measure number=\"1\">"},
              xt::Divisions(12),
              Rest(8, "quarter").Voice(1).Notation(kStart),
              Rest(8, "quarter").Voice(1),
              Rest(8, "quarter").Voice(1).Notation(kStop),
              Exp::Pitch("E", 5).Dur(12).Voice(1).Stem("up"),
              Backup(36),
              Forward(24),
              Exp::Pitch("G", 4).Dur(12).Voice(2).Stem("down"),
              {"</measure>"}})},
    };
    xt::ExpectFirstMeasures(kCases);
}

// Every rest of the staff is whole in the divisions, the rest chord's own rest included.
TEST(RestTripletTest, DivisionsHoldEveryRest) {
    const struct {
        const char* szName;
        std::function<void(sb::Staff&)> fnAdd;
        // Expected divisions of a quarter, as an exact value: 8 is asked for the plain eighth,
        // though fewer would hold it too.
        int nDivisions;
        // It comes to 4 in every row (12/2 * 2/3, 24/4 * 2/3, 8/2), so only together with the
        // divisions does it tell a right length from a wrong one.
        int nRestDuration;
    } kCases[] = {
        {"a triplet eighth rest beside quarters",
         [](sb::Staff& st) { st.Note(Note::Quarter()).Rest(Note::Eighth().Triplet(2)); }, 12, 4},
        {"a triplet sixteenth rest of a chord",
         [](sb::Staff& st) {
             sb::Objs m = st.Members();
             m.Note(Note::Quarter()).Rest(Note::Sixteenth().Triplet(2));
             st.Chord(Note::Quarter(), m);
         },
         24, 4},
        {"a triplet eighth rest chord over a quarter",
         [](sb::Staff& st) {
             // Only the rest chord's own value is a triplet here, its note is a plain quarter. The
             // next row differs just in that, and expects 8 instead of 12.
             st.RestChord(Note::Eighth().Triplet(2), {Note::Quarter(-1).Stem(1)});
         },
         12, 4},
        {"a plain eighth rest chord over a quarter",
         [](sb::Staff& st) { st.RestChord(Note::Eighth(), {Note::Quarter(-1).Stem(1)}); }, 8, 4},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.szName);
        // A new score for each row, so that no earlier row's notes can influence the divisions.
        xt::OneStaff o;
        k.fnAdd(o.staff);
        const ts::Conversion c = xt::ConvertValid(o.score);
        EXPECT_TRUE(xt::HasRun(xt::PartLines(c.strXml), xt::Divisions(k.nDivisions)));
        // The duration is looked for together with the rest tag, so that a note's duration of 4
        // can't pass for the rest's.
        EXPECT_TRUE(xt::HasRun(
            xt::PartLines(c.strXml),
            {"<rest/>", "<duration>" + std::to_string(k.nRestDuration) + "</duration>"}));
    }
}

} // namespace
