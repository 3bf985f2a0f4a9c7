// Fermatas and breath marks: objects of their own in the score, written on the note they belong
// to, or on the barline when a fermata finds no note.

#include "XmlTestHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using sb::Note;
using xt::Backup;
using xt::Cat;
using xt::Down;
using xt::Exp;
using xt::Forward;
using xt::Lines;
using xt::Q;
using xt::Up;

// The third argument of TempVar picks the mark and the first gives its staff position. For a
// breath mark the position leaves no trace in the expected output: 0 and -8 give the same bare
// element, whereas a fermata's position decides its type.
constexpr uint8_t kBreathMark = 0;
constexpr uint8_t kFermata = 1;

Exp P(const std::string& strStep, int nOctave) {
    return Exp::Pitch(strStep, nOctave);
}
// Where upper and lower notes share a measure, the expected note spells out its voice and stem; in
// a measure with a single voice the bare P is enough. EUp matches notes built with Up, EDown those
// built with Down.
Exp EUp(const std::string& strStep, int nOctave, int nVoice) {
    return P(strStep, nOctave).Voice(nVoice).Stem("up");
}
Exp EDown(const std::string& strStep, int nOctave, int nVoice) {
    return P(strStep, nOctave).Voice(nVoice).Stem("down");
}

// Staff positions count downwards from the middle line, so a negative one lies above it. A fermata
// at -8 is expected upright, one at 0 or 2 inverted.
const std::string kUpright = "<fermata type=\"upright\"/>";
const std::string kInverted = "<fermata type=\"inverted\"/>";
// Four divisions make a quarter, which fixes the durations in the cases: a dotted half lasts 12,
// Backup(4) goes back one quarter and Backup(8) two.
const Lines kM1 = Cat({{"<measure number=\"1\">"}, xt::Divisions(4)});
const Lines kEnd = {"</measure>"};

// The note with an articulations element that holds only a breath mark.
Exp Breath(Exp e) {
    // The notations come out in the order they are added, so opening tag, mark and closing tag
    // must stay in this sequence. A fermata added to the result afterwards stands behind the
    // closed articulations.
    e.Notation("<articulations>").Notation("<breath-mark/>").Notation("</articulations>");
    return e;
}

// The children keep the order they are given in, so a case also pins the sequence of bar-style,
// fermata, ending and repeat.
Lines RightBarline(const Lines& children) {
    return Cat({{"<barline location=\"right\">"}, children, {"</barline>"}});
}

// A fermata goes on the next note, rest or chord that voice 1 writes.
TEST(FermataBreathTest, FermataOnTheNextNote) {
    // A fermata is used up by the note that takes it: in the first case two C5 follow and the
    // second is expected plain. In the rest chords the receiver depends on the side of the notes,
    // because voice 1 holds the rest when the notes lie below it and the notes when they lie
    // above.
    xt::ExpectFirstMeasures({
        {"above the staff",
         [](sb::Staff& st) { st.TempVar(-8, 0, kFermata).Note(Q(-1)).Note(Q(-1)); },
         Cat({kM1, P("C", 5).Notation(kUpright), P("C", 5), kEnd})},
        {"from the middle line down, inverted",
         [](sb::Staff& st) { st.TempVar(0, 0, kFermata).Note(Q(-1)); },
         Cat({kM1, P("C", 5).Notation(kInverted), kEnd})},
        {"after the other notations of the note",
         [](sb::Staff& st) {
             // The note carries a tie and an articulation as well, to show that the fermata comes
             // behind both groups. The second note closes the tie and must not repeat the fermata.
             st.TempVar(-8, 0, kFermata).Note(Q(-1).TieStart().Staccato()).Note(Q(-1).TieEnd());
         },
         Cat({kM1,
              P("C", 5)
                  .Tie("start")
                  .Notation("<tied type=\"start\"/>")
                  .Notation("<articulations>")
                  .Notation("<staccato placement=\"above\"/>")
                  .Notation("</articulations>")
                  .Notation(kUpright),
              P("C", 5).Tie("stop").Notation("<tied type=\"stop\"/>"), kEnd})},
        {"a rest, after its dot",
         [](sb::Staff& st) { st.TempVar(-8, 0, kFermata).Rest(Note::Half().Dot()); },
         Cat({kM1, Exp::Rest().Dur(12).Type("half").Dots(1).Notation(kUpright), kEnd})},
        {"the first note of a chord",
         [](sb::Staff& st) {
             // The written notes come from the member list, C5 and E5; the Q(0) in front does not
             // appear as a B4. The fermata belongs to the chord as a whole, so the second note
             // goes without it.
             st.TempVar(-8, 0, kFermata).Chord(Q(0), {Q(-1), Q(-3)});
         },
         Cat({kM1, P("C", 5).Notation(kUpright), P("E", 5).Chord(), kEnd})},
        {"a chord that begins with a rest",
         [](sb::Staff& st) {
             // The members are built by hand because this list mixes a rest with a note. The rest
             // is written first and takes the fermata, and C5 follows it as an ordinary note, not
             // as a chord member.
             sb::Objs m = st.Members();
             m.Rest(Note::Quarter()).Note(Q(-1));
             st.TempVar(-8, 0, kFermata).Chord(Q(0), m);
         },
         Cat({kM1, Exp::Rest().Notation(kUpright), P("C", 5), kEnd})},
        {"a rest chord with its notes below: the rest",
         [](sb::Staff& st) { st.TempVar(-8, 0, kFermata).RestChord(Note::Quarter(), {Down(1)}); },
         Cat({kM1, Exp::Rest().Voice(1).Notation(kUpright), Backup(4), EDown("A", 4, 2), kEnd})},
        {"a rest chord with its notes above: the notes",
         [](sb::Staff& st) { st.TempVar(-8, 0, kFermata).RestChord(Note::Quarter(), {Up(-1)}); },
         Cat({kM1, P("C", 5).Voice(1).Stem("up").Notation(kUpright), Backup(4),
              Exp::Rest().Voice(2), kEnd})},
        {"a later fermata replaces a waiting one",
         [](sb::Staff& st) { st.TempVar(-8, 0, kFermata).TempVar(2, 0, kFermata).Note(Q(-1)); },
         Cat({kM1, P("C", 5).Notation(kInverted), kEnd})},
        {"a lower note is voice 2's: the next upper note takes it",
         [](sb::Staff& st) {
             // The split chord puts E5 in voice 1 and A4 in voice 2. Down(3) then continues voice
             // 2 as F4 and leaves the fermata waiting, so C5 from Up(-1) gets it. Voice 1 is two
             // quarters long, hence Backup(8) before the lower notes.
             st.Chord(Q(0), {Up(-3), Down(1)}).TempVar(-8, 0, kFermata);
             st.Note(Down(3)).Note(Up(-1));
         },
         Cat({kM1, EUp("E", 5, 1), EUp("C", 5, 1).Notation(kUpright), Backup(8), EDown("A", 4, 2),
              EDown("F", 4, 2), kEnd})},
    });
}

// A fermata with no note before the barline stands on the barline's right side, after the
// bar-style and before an ending stop and a repeat.
TEST(FermataBreathTest, FermataOnTheBarline) {
    const Lines kC5 = P("C", 5);
    const Lines kLightHeavy = {"<bar-style>light-heavy</bar-style>"};
    const Lines kEnding1 = {"<barline location=\"left\">", "<ending type=\"start\" number=\"1\"/>",
                            "</barline>"};
    // A single barline has no bar-style of its own here, so its barline element holds nothing but
    // the fermata. The note after the barline belongs to the next measure and must not attract the
    // mark.
    xt::ExpectFirstMeasures({
        {"a single barline",
         [](sb::Staff& st) { st.Note(Q(-1)).TempVar(-8, 0, kFermata).Bar(0).Note(Q(-1)); },
         Cat({kM1, kC5, RightBarline({kUpright}), kEnd})},
        {"a section close",
         [](sb::Staff& st) { st.Note(Q(-1)).TempVar(0, 0, kFermata).Bar(3).Note(Q(-1)); },
         Cat({kM1, kC5, RightBarline(Cat({kLightHeavy, {kInverted}})), kEnd})},
        {"a repeat close that stops an ending",
         [](sb::Staff& st) {
             // The barline in front of the ending opens no measure of its own: the ending still
             // starts in measure 1. Bar(7) then has to write bar-style, fermata, ending stop and
             // repeat in that order.
             st.Bar(0).Ending(1).Note(Q(-1)).TempVar(-8, 0, kFermata).Bar(7).Note(Q(-1));
         },
         Cat({kM1, kEnding1, kC5,
              RightBarline(Cat({kLightHeavy,
                                {kUpright, "<ending type=\"stop\" number=\"1\"/>",
                                 "<repeat direction=\"backward\"/>"}})),
              kEnd})},
        {"the end of a staff without a closing barline",
         [](sb::Staff& st) { st.Note(Q(-1)).TempVar(-8, 0, kFermata); },
         Cat({kM1, kC5, RightBarline({kUpright}), kEnd})},
        {"a closing repeat",
         [](sb::Staff& st) { st.EndingBar(1).Note(Q(-1)).TempVar(-8, 0, kFermata); },
         Cat({kM1, kC5,
              RightBarline(Cat({kLightHeavy, {kUpright, "<repeat direction=\"backward\"/>"}})),
              kEnd})},
        {"the closing barline stops an ending after it",
         [](sb::Staff& st) {
             st.EndingBar(0).Bar(0).Ending(1).Note(Q(-1)).TempVar(-8, 0, kFermata);
         },
         Cat({kM1, kEnding1, kC5,
              RightBarline(Cat({kLightHeavy, {kUpright, "<ending type=\"stop\" number=\"1\"/>"}})),
              kEnd})},
    });
}

// A breath mark goes on the note or chord it follows, as the last of its articulations.
TEST(FermataBreathTest, BreathMarkAfterANoteOrChord) {
    xt::ExpectFirstMeasures({
        {"a single note",
         [](sb::Staff& st) { st.Note(Q(-1)).TempVar(-8, 0, kBreathMark).Note(Q(-2)); },
         Cat({kM1, Breath(P("C", 5)), P("D", 5), kEnd})},
        {"after accent, staccato and tenuto",
         [](sb::Staff& st) {
             // The breath mark joins the articulations element the note already has, behind its
             // three entries, instead of opening a second one.
             st.Note(Q(-1).Accent().Staccato().Tenuto()).TempVar(0, 0, kBreathMark);
         },
         Cat({kM1,
              P("C", 5)
                  .Notation("<articulations>")
                  .Notation("<accent placement=\"above\"/>")
                  .Notation("<staccato placement=\"above\"/>")
                  .Notation("<tenuto placement=\"above\"/>")
                  .Notation("<breath-mark/>")
                  .Notation("</articulations>"),
              kEnd})},
        {"objects that are no notes in between",
         [](sb::Staff& st) {
             st.Note(Q(-1)).MPC(0, 0, {1, 2, 3}).Ending(1).TempVar(-8, 0, kBreathMark);
         },
         Cat({kM1, Breath(P("C", 5)), kEnd})},
        {"the first note of a chord",
         [](sb::Staff& st) {
             st.Chord(Q(0), {Q(-1), Q(-3)}).TempVar(-8, 0, kBreathMark);
         },
         Cat({kM1, Breath(P("C", 5)), P("E", 5).Chord(), kEnd})},
        {"a split chord: its upper note",
         [](sb::Staff& st) {
             st.Chord(Q(0), {Up(-3), Down(1)}).TempVar(-8, 0, kBreathMark);
         },
         Cat({kM1, Breath(EUp("E", 5, 1)), Backup(4), EDown("A", 4, 2), kEnd})},
        {"a lower note in voice 2",
         [](sb::Staff& st) {
             // The mark follows F4, the last note in score order, although voice 1's C5 comes
             // later in the score and earlier in the document. It must stay with the note it was
             // found behind, whatever order the voices are written in.
             st.Chord(Q(0), {Up(-3), Down(1)}).Note(Down(3)).TempVar(-8, 0, kBreathMark);
             st.Note(Up(-1));
         },
         Cat({kM1, EUp("E", 5, 1), EUp("C", 5, 1), Backup(8), EDown("A", 4, 2),
              Breath(EDown("F", 4, 2)), kEnd})},
        {"a chord of the lower voice in voice 2",
         [](sb::Staff& st) {
             // The lower chord is written from F4 up to A4, so F4 is its first note and takes the
             // mark; A4 follows as a plain chord member.
             st.Chord(Q(0), {Up(-3), Down(1)}).Chord(Q(0), {Down(3), Down(1)});
             st.TempVar(-8, 0, kBreathMark).Note(Up(-1));
         },
         Cat({kM1, EUp("E", 5, 1), EUp("C", 5, 1), Backup(8), EDown("A", 4, 2),
              Breath(EDown("F", 4, 2)), EDown("A", 4, 2).Chord(), kEnd})},
        {"with a fermata, which comes last",
         [](sb::Staff& st) { st.TempVar(-8, 0, kFermata).Note(Q(-1)).TempVar(-8, 0, kBreathMark); },
         Cat({kM1, Breath(P("C", 5)).Notation(kUpright), kEnd})},
    });
}

// A breath mark after a rest, a rest chord or a barline writes nothing.
TEST(FermataBreathTest, BreathMarkWithoutANote) {
    xt::ExpectFirstMeasures({
        {"after a rest",
         [](sb::Staff& st) { st.Note(Q(-1)).Rest(Note::Quarter()).TempVar(-8, 0, kBreathMark); },
         Cat({kM1, P("C", 5), Exp::Rest(), kEnd})},
        {"after a rest chord",
         [](sb::Staff& st) {
             // Voice 1 holds C5 and the rest, two quarters. Voice 2 has nothing under C5, so after
             // Backup(8) a Forward(4) skips that quarter before A4. Neither A4 nor the earlier C5
             // picks up the mark.
             st.Note(Up(-1)).RestChord(Note::Quarter(), {Down(1)}).TempVar(-8, 0, kBreathMark);
         },
         Cat({kM1, P("C", 5).Voice(1).Stem("up"), Exp::Rest().Voice(1), Backup(8), Forward(4),
              EDown("A", 4, 2), kEnd})},
        {"after a barline",
         [](sb::Staff& st) { st.Note(Q(-1)).Bar(0).TempVar(-8, 0, kBreathMark).Note(Q(-1)); },
         Cat({kM1, P("C", 5), kEnd})},
        {"at the start of the staff",
         [](sb::Staff& st) { st.TempVar(-8, 0, kBreathMark).Note(Q(-1)); },
         Cat({kM1, P("C", 5), kEnd})},
    });
}

// A hymn in F major with its phrase ends marked: fermatas on a note, on a rest and, after the
// last note, on the closing barline; a breath mark between phrases.
sb::Score Hymn() {
    sb::Score score(sb::V175);
    score.Title("Morning Hymn");
    sb::Staff& st = score.AddStaff("Soprano");
    st.Patch(52).EndingBar(0);
    st.Lyrics({"Now", "the", "morn", "-ing", "light", "is", "here", "the", "day", "be", "-gun"});
    st.Clef(0).Key(0x02, 0).Time(4, 2);
    st.Note(Q(3)).Note(Q(1)).Note(Q(-1)).Note(Q(-1)).Bar();
    // The fermata stands before the half note, so that note takes it; the breath mark on the next
    // line follows the same note, which ends up with both marks.
    st.Note(Q(-2)).Note(Q(-1)).TempVar(-8, 0, kFermata).Note(Note::Half(0));
    st.TempVar(-8, 0, kBreathMark).Bar();
    // No note follows this fermata directly, but the rest on the next line does and takes it.
    // Position 2 is below the middle line, which makes it the one inverted fermata.
    st.Note(Q(1)).Note(Q(2)).Chord(Q(0), {Q(3), Q(-1)}).TempVar(2, 0, kFermata);
    st.Rest(Note::Quarter()).Bar();
    // Nothing but the end of the staff follows this fermata, so it goes to the closing barline
    // that EndingBar(0) asks for.
    st.Note(Q(2)).Note(Q(2)).Note(Note::Half(3)).TempVar(-8, 0, kFermata);
    return score;
}

TEST(FermataBreathTest, HymnWritesEveryMark) {
    const ts::Conversion c = xt::ConvertValid(Hymn());
    ts::KeepText(c.strXml, "hymn-marks.xml");
    const Lines part = xt::PartLines(c.strXml);
    // The two upright fermatas are the one on the half note in measure 2 and the one on the
    // closing barline.
    EXPECT_EQ(xt::CountLine(part, kUpright), 2u);
    EXPECT_EQ(xt::CountLine(part, kInverted), 1u);
    EXPECT_EQ(xt::CountLine(part, "<breath-mark/>"), 1u);
    // The run includes the end of the measure, so it also proves that no barline element with a
    // second fermata follows the rest.
    EXPECT_TRUE(
        xt::HasRun(xt::MeasureLines(c.strXml, 3), Cat({Exp::Rest().Notation(kInverted), kEnd})));
    EXPECT_TRUE(xt::HasRun(xt::MeasureLines(c.strXml, 4),
                           {"<bar-style>light-heavy</bar-style>", kUpright, "</barline>"}));
}

} // namespace
