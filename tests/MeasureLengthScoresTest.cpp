// Pieces of several kinds whose every bar must come out as long as its time signature: a choir
// in 3/4 whose inner voices rest for whole bars, a 6/8 song whose triplets start with rests,
// pieces that end with a barline of their own, a double bar before a key change, a trumpet part
// with accents and staccatos, a hymn with a pickup, a choir on two staves in split chords, a march
// with endings and a trio, a hymn with melismas and a piano piece in two voices. Their documents
// also go to the interoperability check (scripts/interop.sh), which loads them in notation
// programs.

#include "XmlTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using sb::Note;
using xt::Lines;

// Treble positions (0 is B4) and bass positions (0 is D3).
constexpr int8_t C4 = 6, D4 = 5, E4 = 4, F4 = 3, G4 = 2, A4 = 1, B4 = 0, C5 = -1, D5 = -2, E5 = -3,
                 F5 = -4, G5 = -5;
constexpr int8_t G2 = 4, B2 = 2, C3 = 1, D3 = 0;

// The number in a line such as "<duration>12</duration>"; -1 when the line is another one.
int Number(const std::string& strLine, const std::string& strName) {
    const std::string strOpen = "<" + strName + ">";
    if (strLine.compare(0, strOpen.size(), strOpen) != 0) return -1;
    return std::stoi(strLine.substr(strOpen.size()));
}

struct MeasureLength {
    std::string strTag; // the measure start tag
    int nLength;        // the furthest time reached in it
    int nBar;           // the length its time signature gives
};

// Every measure of a part, with the time it fills and the time its time signature asks for.
std::vector<MeasureLength> MeasureLengths(const std::string& strXml, int nPart) {
    std::vector<MeasureLength> measures;
    int nDivisions = 1, nBeats = 4, nBeatType = 4;
    int nAt = 0;
    bool bChord = false, bGrace = false, bInNote = false, bBackup = false;
    for (const std::string& l : xt::PartLines(strXml, nPart)) {
        if (l.compare(0, 9, "<measure ") == 0) {
            measures.push_back({l, 0, 0});
            nAt = 0;
        } else if (l == "</measure>") {
            measures.back().nBar = nBeats * 4 * nDivisions / nBeatType;
        } else if (l == "<note>") {
            bInNote = true;
            bChord = bGrace = false;
        } else if (l == "</note>") {
            bInNote = false;
        } else if (l == "<chord/>") {
            bChord = true;
        } else if (l == "<grace/>") {
            bGrace = true;
        } else if (l == "<backup>") {
            bBackup = true;
        } else if (l == "<forward>") {
            bBackup = false;
        } else if (Number(l, "divisions") >= 0) {
            nDivisions = Number(l, "divisions");
        } else if (Number(l, "beats") >= 0) {
            nBeats = Number(l, "beats");
        } else if (Number(l, "beat-type") >= 0) {
            nBeatType = Number(l, "beat-type");
        } else if (Number(l, "duration") >= 0) {
            const int n = Number(l, "duration");
            if (bInNote && (bChord || bGrace)) continue;
            nAt += !bInNote && bBackup ? -n : n;
            bBackup = false;
            measures.back().nLength = std::max(measures.back().nLength, nAt);
        }
    }
    return measures;
}

// Converts, keeps the document for the interoperability check, and checks that every measure of
// every part is as long as its time signature, a pickup excepted, and how many each part has.
std::string ExpectFullBars(const sb::Score& score, const std::string& strName, int nParts,
                           size_t nMeasures) {
    const ts::Conversion c = xt::ConvertValid(score);
    ts::KeepText(c.strXml, strName);
    for (int nPart = 1; nPart <= nParts; ++nPart) {
        SCOPED_TRACE(testing::Message() << strName << " part " << nPart);
        const std::vector<MeasureLength> measures = MeasureLengths(c.strXml, nPart);
        EXPECT_EQ(measures.size(), nMeasures);
        for (const MeasureLength& m : measures) {
            if (m.strTag.find("implicit=\"yes\"") != std::string::npos) continue;
            EXPECT_EQ(m.nLength, m.nBar) << m.strTag;
        }
    }
    EXPECT_EQ(
        xt::CountLine(ts::Lines(c.strXml), "<part id=\"P" + std::to_string(nParts + 1) + "\">"),
        0u);
    return c.strXml;
}

// Adds a quarter note at each of the positions.
void Quarters(sb::Staff& st, const std::vector<int8_t>& positions) {
    for (int8_t btPos : positions) st.Note(Note::Quarter(btPos));
}

// SATB in 3/4: the alto enters in the second bar and the tenor in the third, each resting for
// whole bars with the whole rest that stands for a bar rest.
TEST(MeasureLengthScoresTest, ChoirInThreeFour) {
    sb::Score score(sb::V201);
    score.Title("Round of Voices");
    const Note kBarRest = Note::Whole();
    sb::Staff& s = score.AddStaff("Soprano");
    s.Clef(0).Key(0, 0x20).Time(3, 2);
    Quarters(s, {G4, A4, B4});
    s.Bar();
    s.Note(Note::Half(C5)).Note(Note::Quarter(B4));
    s.Bar();
    Quarters(s, {A4, G4, A4});
    s.Bar();
    s.Note(Note::Half(G4).Dot());
    sb::Staff& a = score.AddStaff("Alto");
    a.Clef(0).Key(0, 0x20).Time(3, 2).Rest(kBarRest).Bar();
    Quarters(a, {E4, F4, G4});
    a.Bar();
    a.Note(Note::Half(F4)).Note(Note::Quarter(E4)).Bar();
    a.Note(Note::Half(D4).Dot());
    sb::Staff& t = score.AddStaff("Tenor");
    t.Clef(3).Key(0, 0x20).Time(3, 2).Rest(kBarRest).Bar().Dynamic(8, 0, 2).Rest(kBarRest).Bar();
    Quarters(t, {C5, D5, C5});
    t.Bar();
    t.Note(Note::Half(B4).Dot());
    sb::Staff& b = score.AddStaff("Bass");
    b.Clef(1).Key(0, 0x20).Time(3, 2);
    b.Note(Note::Half(G2).Dot()).Bar().Note(Note::Half(C3)).Note(Note::Quarter(D3)).Bar();
    b.Note(Note::Half(D3)).Note(Note::Quarter(B2)).Bar().Note(Note::Half(G2).Dot());
    const std::string strXml = ExpectFullBars(score, "choir-three-four.xml", 4, 4);
    EXPECT_EQ(xt::CountLine(xt::PartLines(strXml, 3), "<type>whole</type>"), 2u);
}

// A song in 6/8 whose triplets start with an eighth rest, and its accompaniment resting for the
// first and last bars.
TEST(MeasureLengthScoresTest, SongInSixEight) {
    sb::Score score(sb::V201);
    score.Title("Boat Song");
    sb::Staff& v = score.AddStaff("Voice");
    v.Clef(0).Key(0, 0).Time(6, 3);
    v.Rest(Note::Eighth().Triplet(1));
    v.Note(Note::Eighth(E4).Triplet(2).Beam(1)).Note(Note::Eighth(G4).Triplet(3).Beam(2));
    v.Note(Note::Eighth(A4)).Note(Note::Quarter(G4).Dot());
    v.Bar();
    v.Note(Note::Quarter(C5).Dot()).Rest(Note::Eighth().Triplet(1));
    v.Note(Note::Eighth(B4).Triplet(2).Beam(1)).Note(Note::Eighth(A4).Triplet(3).Beam(2));
    v.Note(Note::Eighth(G4));
    v.Bar();
    v.Rest(Note::Quarter().Triplet(1)).Note(Note::Quarter(E4).Triplet(2));
    v.Note(Note::Quarter(D4).Triplet(3)).Note(Note::Quarter(C4));
    v.Bar();
    v.Note(Note::Half(C4).Dot());
    sb::Staff& p = score.AddStaff("Piano");
    p.Clef(1).Key(0, 0).Time(6, 3).Rest(Note::Whole()).Bar();
    p.Note(Note::Quarter(C3).Dot()).Note(Note::Quarter(G2).Dot()).Bar();
    p.Note(Note::Half(C3).Dot()).Bar().Rest(Note::Whole());
    const std::string strXml = ExpectFullBars(score, "song-six-eight.xml", 2, 4);
    EXPECT_EQ(xt::CountLine(xt::PartLines(strXml, 1), "<tuplet type=\"start\"/>"), 3u);
}

// Pieces whose staves end with a barline object before their closing barline: a single one, and a
// section close over a staff that has no closing barline of its own.
TEST(MeasureLengthScoresTest, EndingWithABarline) {
    const struct {
        const char* szFile;
        uint8_t btStyle, btEndingBar;
    } kCases[] = {
        {"ends-with-single-barline.xml", 0, 0},
        {"ends-with-section-close.xml", 3, 2},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.szFile);
        sb::Score score(sb::V201);
        for (const char* szName : {"Flute", "Cello"}) {
            sb::Staff& st = score.AddStaff(szName).EndingBar(k.btEndingBar);
            st.Clef(szName[0] == 'F' ? 0 : 1).Key(0, 0).Time(4, 2);
            Quarters(st, {C5, D5, E5, C5});
            st.Bar();
            st.Note(Note::Half(D5)).Note(Note::Half(B4)).Bar(k.btStyle);
        }
        const std::string strXml = ExpectFullBars(score, k.szFile, 2, 2);
        EXPECT_EQ(xt::CountLine(ts::Lines(strXml), "<bar-style>light-heavy</bar-style>"), 2u);
    }
}

// A double bar before a change from C major to A major, at the end of a system.
TEST(MeasureLengthScoresTest, DoubleBarBeforeAKeyChange) {
    sb::Score score(sb::V201);
    sb::Staff& st = score.AddStaff("Violin");
    st.Clef(0).Key(0, 0).Time(4, 2);
    Quarters(st, {C5, E5, G5, E5});
    st.Bar();
    // The double bar and the new system: the key change opens the next line.
    st.Note(Note::Half(C5)).Note(Note::Half(C5)).Bar(0x81).Key(0, 0x64);
    Quarters(st, {A4, C5, E5, C5});
    st.Bar();
    st.Note(Note::Whole(A4));
    const std::string strXml = ExpectFullBars(score, "double-bar-key-change.xml", 1, 4);
    EXPECT_TRUE(xt::HasRun(xt::MeasureLines(strXml, 2),
                           {"<barline location=\"right\">", "<bar-style>light-light</bar-style>",
                            "</barline>", "</measure>"}));
}

// A trumpet part whose notes leave their stems to the notation program: accents, staccatos and
// tenutos above and below the middle line, and triplets high and low.
TEST(MeasureLengthScoresTest, TrumpetMarks) {
    sb::Score score(sb::V201);
    sb::Staff& st = score.AddStaff("Trumpet");
    st.Clef(0).Key(0, 0x20).Time(4, 2);
    st.Note(Note::Quarter(D5).Accent()).Note(Note::Quarter(B4).Staccato());
    st.Note(Note::Quarter(G4).Staccato()).Note(Note::Quarter(D4).Accent().Staccato());
    st.Bar();
    st.Note(Note::Eighth(G5).Beam(1).Accent()).Note(Note::Eighth(F5).Beam(2).Staccato());
    st.Note(Note::Eighth(E4).Beam(1).Accent()).Note(Note::Eighth(F4).Beam(2).Staccato());
    st.Note(Note::Half(C5).Tenuto());
    st.Bar();
    st.Note(Note::Eighth(E4).Triplet(1).Beam(1)).Note(Note::Eighth(F4).Triplet(2).Beam(3));
    st.Note(Note::Eighth(G4).Triplet(3).Beam(2));
    st.Note(Note::Eighth(E5).Triplet(1).Beam(1).Accent()).Note(Note::Eighth(D5).Triplet(2).Beam(3));
    st.Note(Note::Eighth(C5).Triplet(3).Beam(2)).Note(Note::Half(B4).Accent());
    st.Bar();
    st.Note(Note::Whole(G4).Tenuto());
    const std::string strXml = ExpectFullBars(score, "trumpet-marks.xml", 1, 4);
    // The low triplet's bracket over its stems, the high one's under them.
    const Lines part = xt::PartLines(strXml);
    EXPECT_EQ(xt::CountLine(part, "<tuplet type=\"start\" placement=\"above\"/>"), 1u);
    EXPECT_EQ(xt::CountLine(part, "<tuplet type=\"start\" placement=\"below\"/>"), 1u);
    EXPECT_EQ(xt::CountLine(part, "<accent placement=\"above\"/>"), 4u);
    EXPECT_EQ(xt::CountLine(part, "<accent placement=\"below\"/>"), 2u);
}

// A hymn in 3/4 with a one-beat pickup, its last bar a full one.
TEST(MeasureLengthScoresTest, HymnWithAPickup) {
    sb::Score score(sb::V201);
    score.Title("Morning Hymn").MeasureStart(0);
    const struct {
        const char* szName;
        int16_t nClef;
        std::vector<std::vector<int8_t>> bars;
    } kParts[] = {
        {"Treble", 0, {{D4}, {G4, G4, A4}, {B4, A4, G4}, {A4, A4, D4}, {G4, G4, G4}}},
        {"Bass", 1, {{D3}, {G2, B2, C3}, {D3, D3, B2}, {D3, C3, D3}, {G2, G2, G2}}},
    };
    for (const auto& part : kParts) {
        sb::Staff& st = score.AddStaff(part.szName);
        st.Clef(part.nClef).Key(0, 0x20).Time(3, 2);
        for (size_t m = 0; m < part.bars.size(); ++m) {
            if (m > 0) st.Bar();
            Quarters(st, part.bars[m]);
        }
    }
    const std::string strXml = ExpectFullBars(score, "hymn-pickup.xml", 2, 5);
    EXPECT_EQ(xt::CountLine(ts::Lines(strXml), "<measure number=\"0\" implicit=\"yes\">"), 2u);
}

// Bass clef positions of the choir's lower staff: E3 to G4 above D3, and A2 and F2 below it.
constexpr int8_t kBassE3 = -1, kBassG3 = -3, kBassA3 = -4, kBassB3 = -5, kBassC4 = -6, kBassD4 = -7,
                 kBassE4 = -8, kBassF4 = -9, kBassG4 = -10, kBassA2 = 3, kBassF2 = 5;

// Two notes of a split chord: the upper one with its stem up, the lower one with its stem down.
void Split(sb::Staff& st, Note upper, Note lower) {
    st.Chord(Note::Quarter(), {upper.Stem(1), lower.Stem(2)});
}

// SATB in A minor on two staves, soprano and alto in the treble clef, tenor and bass in the bass
// clef, each pair in split chords: the alto splits into a chord of its own with both stems down,
// rests under a whole note of the soprano and sings on, and the soprano ends on a G sharp that the
// tenor's G of the first bar must not take.
TEST(MeasureLengthScoresTest, ChoirOnTwoStaves) {
    sb::Score score(sb::V201);
    score.Title("Two-Staff Chorale");
    sb::Staff& sa = score.AddStaff("Soprano, Alto").Label("S. A.").Patch(52);
    sa.Clef(0).Key(0, 0).Time(4, 2);
    Split(sa, Note::Quarter(C5), Note::Quarter(A4));
    Split(sa, Note::Quarter(D5), Note::Quarter(A4));
    Split(sa, Note::Quarter(E5), Note::Quarter(G4));
    Split(sa, Note::Quarter(C5), Note::Quarter(A4));
    sa.Bar();
    Split(sa, Note::Half(E5), Note::Quarter(A4));
    sa.Chord(Note::Quarter(), {Note::Quarter(G4).Stem(2), Note::Quarter(B4).Stem(2)});
    Split(sa, Note::Half(D5), Note::Half(G4));
    sa.Bar();
    sa.RestChord(Note::Half(), {Note::Whole(C5).Stem(1)});
    sa.Note(Note::Quarter(F4).Stem(2)).Note(Note::Quarter(E4).Stem(2));
    sa.Bar();
    Split(sa, Note::Half(B4), Note::Half(E4));
    Split(sa, Note::Half(G4).Sharp(), Note::Half(E4));
    sb::Staff& tb = score.AddStaff("Tenor, Bass").Label("T. B.").Patch(52);
    tb.Clef(1).Key(0, 0).Time(4, 2);
    Split(tb, Note::Quarter(kBassE4), Note::Quarter(kBassA2));
    Split(tb, Note::Quarter(kBassF4), Note::Quarter(D3));
    Split(tb, Note::Quarter(kBassG4), Note::Quarter(C3));
    Split(tb, Note::Quarter(kBassE4), Note::Quarter(kBassA2));
    tb.Bar();
    Split(tb, Note::Half(kBassC4), Note::Half(C3));
    Split(tb, Note::Half(kBassD4), Note::Half(kBassG3));
    tb.Bar();
    Split(tb, Note::Whole(kBassA3), Note::Whole(kBassF2));
    tb.Bar();
    Split(tb, Note::Whole(kBassB3), Note::Whole(kBassE3));
    const std::string strXml = ExpectFullBars(score, "choir-two-staves.xml", 2, 4);
    // The tenor's G4 is a G natural: the soprano's sharp ended with its staff.
    const Lines tenor = xt::MeasureLines(strXml, 1, 2);
    const size_t nG = xt::FindRun(tenor, {"<step>G</step>"});
    ASSERT_NE(nG, std::string::npos);
    EXPECT_EQ(tenor[nG + 1], "<octave>4</octave>");
    EXPECT_EQ(xt::CountLine(xt::PartLines(strXml, 1), "<alter>1</alter>"), 1u);
    EXPECT_EQ(xt::CountLine(ts::Lines(strXml), "<part-abbreviation>T. B.</part-abbreviation>"), 1u);
}

// An alla-breve march: a repeated strain with first and second endings, the second closed by the
// double bar before the trio, which changes key and ends with a section close.
TEST(MeasureLengthScoresTest, MarchWithEndingsAndATrio) {
    sb::Score score(sb::V201);
    score.Title("Parade March");
    for (const char* szName : {"Cornet", "Tuba"}) {
        const bool bCornet = szName[0] == 'C';
        // The tuba plays the cornet's line two octaves lower, in the bass clef.
        auto N = [bCornet](Note n) { return bCornet ? n : Note::Of(n.duration, n.pos + 2); };
        sb::Staff& st = score.AddStaff(szName).Label(bCornet ? "Cnt." : "Tba.").EndingBar(2);
        st.Clef(bCornet ? 0 : 1).Key(0x02, 0).Time(2, 1, 2).Bar(6);
        st.Note(N(Note::Half(C5))).Note(N(Note::Half(A4))).Bar();
        st.Note(N(Note::Half(F4))).Note(N(Note::Quarter(A4))).Note(N(Note::Quarter(C5))).Bar();
        st.Ending(0x01).Note(N(Note::Half(D5))).Note(N(Note::Half(B4))).Bar();
        st.Note(N(Note::Whole(C5))).Bar(7);
        st.Ending(0x02).Note(N(Note::Half(B4))).Note(N(Note::Half(G4))).Bar();
        st.Note(N(Note::Whole(F4))).Bar(1);
        // The trio in B flat major.
        st.Key(0x12, 0).Note(N(Note::Half(D5))).Note(N(Note::Half(C5))).Bar();
        st.Note(N(Note::Whole(B4))).Bar();
        st.Note(N(Note::Half(A4))).Note(N(Note::Half(C5))).Bar();
        st.Note(N(Note::Whole(B4))).Bar(3);
    }
    const std::string strXml = ExpectFullBars(score, "march-endings.xml", 2, 10);
    for (int nPart = 1; nPart <= 2; ++nPart) {
        SCOPED_TRACE(nPart);
        const Lines second = xt::MeasureLines(strXml, 6, nPart);
        EXPECT_TRUE(xt::HasRun(second, {"<barline location=\"right\">",
                                        "<bar-style>light-light</bar-style>",
                                        "<ending type=\"stop\" number=\"2\"/>", "</barline>"}));
        EXPECT_EQ(
            xt::CountLine(xt::PartLines(strXml, nPart), "<ending type=\"stop\" number=\"2\"/>"),
            1u);
    }
}

// A hymn in 3/4 with three verses, whose melismas are slurred: within a bar and over a barline,
// on words that end there (an extender line) and on words that go on (their hyphen).
TEST(MeasureLengthScoresTest, HymnWithMelismas) {
    sb::Score score(sb::V201);
    score.Title("Hymn of Praise");
    sb::Staff& st = score.AddStaff("Melody").Patch(52);
    st.Lyrics({"Praise", "him", "all", "ye", "peo", "-ple,", "sing", "his", "praise."});
    st.Lyrics({"Come", "now", "with", "joy,", "lift", "up", "glad", "new", "songs."});
    st.Lyrics({"Let", "all", "the", "earth", "re", "-joice", "e", "-ver", "-more."});
    st.Clef(0).Key(0, 0x20).Time(3, 2);
    st.Note(Note::Quarter(G4)).Note(Note::Quarter(A4).Slur(1)).Note(Note::Quarter(B4).Slur(2));
    st.Bar();
    st.Note(Note::Half(C5)).Note(Note::Quarter(B4));
    st.Bar();
    st.Note(Note::Quarter(A4).Slur(1)).Note(Note::Quarter(G4).Slur(3));
    st.Note(Note::Quarter(A4).Slur(2));
    st.Bar();
    st.Note(Note::Quarter(D5)).Note(Note::Half(B4).Slur(1));
    st.Bar();
    st.Note(Note::Quarter(A4).Slur(2)).Note(Note::Half(G4));
    st.Bar();
    st.Note(Note::Half(G4).Dot());
    const std::string strXml = ExpectFullBars(score, "hymn-melismas.xml", 1, 6);
    // "him", "now" and "all" on one note; "lift" alone at the second; "sing" and "glad" over the
    // barline, where the third verse's word goes on.
    const Lines part = xt::PartLines(strXml);
    EXPECT_EQ(xt::CountLine(part, "<extend/>"), 6u);
    const Lines fourth = xt::MeasureLines(strXml, 4);
    EXPECT_EQ(xt::CountLine(fourth, "<extend/>"), 2u);
}

// A piano piece in D major: the right hand in two voices, with a chord of the lower voice, a bar
// that starts with a rest chord under a whole note, a natural that holds for its bar and a
// courtesy sharp in the next; the left hand changes to the treble clef inside a bar and back.
TEST(MeasureLengthScoresTest, PianoPieceInVoices) {
    sb::Score score(sb::V201);
    score.Title("Little Piece");
    sb::Staff& rh = score.AddStaff("Piano").Label("Pno.");
    rh.Clef(0).Key(0, 0x24).Time(4, 2);
    Split(rh, Note::Half(F5), Note::Quarter(D5));
    rh.Chord(Note::Quarter(), {Note::Quarter(G4).Stem(2), Note::Quarter(B4).Stem(2)});
    Split(rh, Note::Half(E5), Note::Half(A4));
    rh.Bar();
    rh.RestChord(Note::Half(), {Note::Whole(D5).Stem(1)});
    rh.Note(Note::Quarter(F4).Stem(2)).Note(Note::Quarter(E4).Stem(2));
    rh.Bar();
    Split(rh, Note::Quarter(C5).Natural(), Note::Quarter(A4));
    Split(rh, Note::Quarter(C5), Note::Quarter(G4));
    Split(rh, Note::Half(D5), Note::Half(F4));
    rh.Bar();
    Split(rh, Note::Half(C5).Sharp(), Note::Half(A4));
    Split(rh, Note::Half(D5), Note::Half(F4));
    sb::Staff& lh = score.AddStaff("Piano");
    lh.Clef(1).Key(0, 0x24).Time(4, 2);
    lh.Note(Note::Half(D3)).Note(Note::Half(kBassA2)).Bar();
    lh.Note(Note::Half(G2)).Note(Note::Half(kBassA2)).Bar();
    lh.Note(Note::Quarter(D3)).Clef(0).Note(Note::Quarter(F4)).Note(Note::Half(A4)).Bar();
    lh.Clef(1).Note(Note::Whole(D3));
    const std::string strXml = ExpectFullBars(score, "piano-voices.xml", 2, 4);
    // The natural holds for the second C of its bar; the next bar's sharp is the key's.
    const std::vector<Lines> third = xt::NoteBlocks(xt::MeasureLines(strXml, 3));
    ASSERT_GE(third.size(), 2u);
    EXPECT_EQ(xt::CountLine(third[0], "<accidental>natural</accidental>"), 1u);
    EXPECT_EQ(xt::CountLine(third[1], "<alter>1</alter>"), 0u);
    EXPECT_EQ(xt::CountLine(xt::MeasureLines(strXml, 4),
                            "<accidental cautionary=\"yes\">sharp</accidental>"),
              1u);
}

} // namespace
