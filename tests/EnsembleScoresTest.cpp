// Scores as a choir and a string quartet write them: a tenor part in the treble clef an octave
// lower, a viola part in the alto clef, and the marks around the notes (tempo with its text,
// dynamics and their variances, tempo and performance words, flow directions, system breaks).
// Their documents also go to the interoperability check (scripts/interop.sh).

#include "XmlTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using sb::Note;
using xt::Lines;

// Staff positions of quarter notes, one list per measure.
using Measures = std::vector<std::vector<int8_t>>;
// Adds the marks that stand before the notes of measure m (from 0), or after them with bEnd.
using Marks = std::function<void(sb::Staff&, size_t m, bool bEnd)>;

// One part: its clef, key and time, then the measures with a barline between them; the barline
// before the third measure starts a new system, in every part alike.
void AddPart(sb::Staff& st, int16_t nClef, uint8_t btSharps, const Measures& measures,
             const Marks& marks) {
    st.Clef(nClef).Key(0, btSharps).Time(4, 2);
    for (size_t m = 0; m < measures.size(); ++m) {
        if (m > 0) st.Bar(m == 2 ? 0x80 : 0);
        if (marks) marks(st, m, false);
        for (int8_t btPos : measures[m]) st.Note(Note::Quarter(btPos));
        if (marks) marks(st, m, true);
    }
}

// Four voices of a hymn in G major: each part's middle line is B4 (soprano, alto), B3 (tenor,
// treble clef an octave lower) and D3 (bass). It ends at Fine after the da capo.
sb::Score EveningHymn() {
    sb::Score score(sb::V201);
    score.Title("Evening Hymn").Author("J. Composer").Lyricist("A. Poet");
    score.Comment("For mixed choir");
    const Marks soprano = [](sb::Staff& st, size_t m, bool bEnd) {
        if (m == 0 && !bEnd) st.Tempo(-10, 0, 72, 2, "Andante").Dynamic(-9, 0, 3);
        if (m == 1 && bEnd) st.FlowDir(-8, 0, 2); // Fine
        if (m == 3 && !bEnd) st.TempVar(-8, 0, 5).DynVar(8, 0, 2);
        if (m == 3 && bEnd) st.FlowDir(-8, 0, 6); // D.C. al Fine
    };
    const struct {
        const char* szName;
        int16_t nClef;
        Measures measures;
        Marks marks;
    } kParts[] = {
        {"Soprano", 0, {{2, 2, 1, 0}, {-1, 0, 1, 2}, {0, 0, 1, 1}, {2, 2, 2, 2}}, soprano},
        {"Alto", 0, {{4, 4, 3, 4}, {4, 4, 3, 4}, {4, 4, 4, 3}, {4, 4, 4, 4}}, nullptr},
        {"Tenor", 3, {{0, 0, -2, -1}, {-1, -1, -2, -1}, {0, 0, -2, -2}, {0, 0, 0, 0}}, nullptr},
        {"Bass", 1, {{4, 4, 3, 2}, {1, 0, 0, 4}, {2, 1, 0, 0}, {4, 4, 4, 4}}, nullptr},
    };
    for (const auto& part : kParts) {
        sb::Staff& st = score.AddStaff(part.szName).Patch(52).EndingBar(0);
        AddPart(st, part.nClef, 0x20, part.measures, part.marks);
    }
    score.GetStaff(0).Lyrics({"Now", "the", "day", "is", "o", "-ver,", "night", "is", "draw",
                              "-ing", "nigh;", "sha", "-dows", "of", "the", "eve", "-ning"});
    return score;
}

// A quartet movement: violins in the treble clef, the viola in the alto clef (middle line C4),
// the cello in the bass clef, with a segno, a coda and the jumps between them.
sb::Score QuartetMovement() {
    sb::Score score(sb::V200);
    score.Title("Quartet").Author("A. Composer");
    // Segno, to coda at the end of the third measure, the coda, and the jump back at the end.
    const Marks violin = [](sb::Staff& st, size_t m, bool bEnd) {
        if (m == 0 && !bEnd) st.Tempo(-10, 0, 60, 3, "").FlowDir(-9, 0, 1).Perform(8, 0, 4);
        if (m == 1 && !bEnd) st.DynVar(8, 0, 4).TempVar(-8, 0, 2);
        if (m == 2 && !bEnd) st.Perform(-8, 0, 12);
        if (m == 2 && bEnd) st.FlowDir(-8, 0, 3);
        if (m == 3 && !bEnd) st.FlowDir(-8, 0, 0).DynVar(8, 0, 0);
        if (m == 3 && bEnd) st.FlowDir(-8, 0, 8);
    };
    const struct {
        const char* szName;
        int16_t nClef;
        uint8_t btPatch;
        Measures measures;
        Marks marks;
    } kParts[] = {
        {"Violin I",
         0,
         40,
         {{-3, -2, -1, 0}, {1, 0, -1, -3}, {-4, -3, -2, -1}, {0, 0, 0, 0}},
         violin},
        {"Violin II", 0, 40, {{0, 1, 2, 3}, {2, 1, 0, 1}, {0, 1, 0, 2}, {2, 2, 2, 2}}, nullptr},
        {"Viola", 2, 41, {{0, -1, -2, -3}, {-2, -1, 0, 1}, {2, 1, 0, -1}, {0, 0, 0, 0}}, nullptr},
        {"Violoncello", 1, 42, {{4, 3, 2, 1}, {0, 1, 2, 3}, {4, 4, 0, 0}, {4, 4, 4, 4}}, nullptr},
    };
    for (const auto& part : kParts) {
        sb::Staff& st = score.AddStaff(part.szName).Patch(part.btPatch).EndingBar(0);
        AddPart(st, part.nClef, 0, part.measures, part.marks);
    }
    return score;
}

// The lines inside a pitch element without alteration.
Lines Pitch(const std::string& strStep, int nOctave) {
    return {"<step>" + strStep + "</step>", "<octave>" + std::to_string(nOctave) + "</octave>"};
}

// For the interoperability check, when it asks for the documents.
void Keep(const std::string& strXml, const std::string& strName) {
    ts::TempDir dir;
    ts::WriteFile(dir.File(strName), strXml);
    ts::KeepDocument(dir.File(strName), strName);
}

size_t CountIn(const std::string& strXml, const std::string& strLine, int nPart) {
    return xt::CountLine(xt::PartLines(strXml, nPart), strLine);
}

TEST(EnsembleScoresTest, ChoirWithTenorClef) {
    const ts::Conversion c = xt::ConvertValid(EveningHymn());
    ASSERT_TRUE(c.bXmlExists);
    Keep(c.strXml, "evening-hymn.xml");
    // The first note of each part: G4, E4, B3 (tenor, an octave below the treble), G2.
    const Lines kFirst[] = {Pitch("G", 4), Pitch("E", 4), Pitch("B", 3), Pitch("G", 2)};
    for (int nPart = 1; nPart <= 4; ++nPart) {
        SCOPED_TRACE(nPart);
        const std::vector<Lines> notes = xt::Notes(c.strXml, nPart);
        ASSERT_EQ(notes.size(), 16u);
        EXPECT_EQ(xt::Between(notes[0], "<pitch>", "</pitch>"), kFirst[nPart - 1]);
        // Every part breaks the system at the same measure.
        EXPECT_TRUE(xt::HasRun(xt::MeasureLines(c.strXml, 3, nPart),
                               {"<measure number=\"3\">", "<print new-system=\"yes\"/>"}));
    }
    EXPECT_TRUE(xt::HasRun(ts::Lines(c.strXml), {"<creator type=\"composer\">J. Composer</creator>",
                                                 "<creator type=\"lyricist\">A. Poet</creator>"}));
    for (const char* szLine :
         {"<words>Andante</words>", "<words font-style=\"italic\">ritardando</words>",
          "<words font-style=\"italic\">dim.</words>", "<words>Fine</words>",
          "<words>D.C. al Fine</words>", "<sound fine=\"yes\"/>", "<sound dacapo=\"yes\"/>"})
        EXPECT_EQ(CountIn(c.strXml, szLine, 1), 1u) << szLine;
}

TEST(EnsembleScoresTest, QuartetWithViola) {
    const ts::Conversion c = xt::ConvertValid(QuartetMovement());
    ASSERT_TRUE(c.bXmlExists);
    Keep(c.strXml, "quartet.xml");
    // The viola's first notes: C4 on the middle line, then D4 and E4 above it.
    const std::vector<Lines> viola = xt::Notes(c.strXml, 3);
    ASSERT_EQ(viola.size(), 16u);
    EXPECT_EQ(xt::Between(viola[0], "<pitch>", "</pitch>"), Pitch("C", 4));
    EXPECT_EQ(xt::Between(viola[1], "<pitch>", "</pitch>"), Pitch("D", 4));
    EXPECT_EQ(xt::Between(viola[2], "<pitch>", "</pitch>"), Pitch("E", 4));
    for (const char* szLine :
         {"<segno/>", "<coda/>", "<words>To Coda</words>", "<words>D.S. al Coda</words>",
          "<sound segno=\"segno\"/>", "<sound coda=\"coda\"/>", "<sound tocoda=\"coda\"/>",
          "<sound dalsegno=\"segno\"/>", "<words font-style=\"italic\">dolce</words>",
          "<words font-style=\"italic\">pi\xC3\xB9 mosso</words>", "<sfz/>",
          "<words font-style=\"italic\">accelerando</words>",
          "<words font-style=\"italic\">cresc.</words>"})
        EXPECT_EQ(CountIn(c.strXml, szLine, 1), 1u) << szLine;
}

} // namespace
