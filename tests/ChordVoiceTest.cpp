// Chords, rest chords, and measures written in two voices with backup and forward.

#include "XmlTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using sb::Note;
using xt::Backup;
using xt::Cat;
using xt::Down;
using xt::Exp;
using xt::Forward;
using xt::Lines;
using xt::Q;
using xt::SlurLines;
using xt::Up;

// The pitches used below: E5 -3, C5 -1, D5 -2, G5 -5, B4 0, A4 1, F4 3, D4 5.
Exp P(const std::string& strStep, int nOctave, int nAlter = 0) {
    return Exp::Pitch(strStep, nOctave, nAlter);
}
Exp EUp(const std::string& strStep, int nOctave, int nVoice = 0) {
    return P(strStep, nOctave).Voice(nVoice).Stem("up");
}
Exp EDown(const std::string& strStep, int nOctave, int nVoice = 0) {
    return P(strStep, nOctave).Voice(nVoice).Stem("down");
}

const Lines kM1 = Cat({{"<measure number=\"1\">"}, xt::Divisions(4)});
const Lines kEnd = {"</measure>"};

Lines Measure1(const std::string& strXml) {
    return xt::MeasureLines(strXml, 1);
}

TEST(ChordVoiceTest, ChordInOneVoice) {
    xt::OneStaff o;
    o.staff.Lyrics({"x", "y"});
    // The head record's duration and position do not matter.
    o.staff.Chord(Note::Whole(4).Stem(1), {Q(-1), Q(-3), Q(-5)});
    o.staff.Note(Q(0));
    const ts::Conversion c = xt::ConvertValid(o.score);
    EXPECT_TRUE(xt::SameLines(Measure1(c.strXml),
                              Cat({kM1, P("C", 5).Lyric(1, "single", "x"), P("E", 5).Chord(),
                                   P("G", 5).Chord(), P("B", 4).Lyric(1, "single", "y"), kEnd})));
}

// Rests in a chord stand on their own, and the first note written leads the chord.
TEST(ChordVoiceTest, RestsInAChord) {
    xt::OneStaff o;
    sb::Objs m = o.staff.Members();
    m.Rest(Note::Quarter()).Note(Q(-1)).Rest(Note::Eighth()).Dynamic(0, 0, 5).Note(Q(-3));
    o.staff.Chord(Q(0), m);
    const ts::Conversion c = xt::ConvertValid(o.score);
    EXPECT_TRUE(xt::SameLines(Measure1(c.strXml), Cat({{"<measure number=\"1\">"},
                                                       xt::Divisions(8),
                                                       Exp::Rest().Dur(8),
                                                       P("C", 5).Dur(8),
                                                       Exp::Rest().Dur(4).Type("eighth"),
                                                       P("E", 5).Dur(8).Chord(),
                                                       kEnd})));
}

// Beam, slur and tuplet belong to the first note of a chord; later notes keep the rest.
TEST(ChordVoiceTest, MarksOnLaterChordNotes) {
    xt::OneStaff o;
    o.staff.Chord(
        Q(0), {Up(-1).Triplet(1).Beam(1).Slur(1), Up(-3).Triplet(1).Beam(1).Slur(1).Staccato(),
               Up(-5).Triplet(1).Beam(1).Slur(1).TieStart(), Up(-2).Triplet(1).Beam(1).Slur(2)});
    o.staff.Note(Up(-1).Triplet(3).Slur(2)).Note(Up(-1).Triplet(2).Slur(1));
    const ts::Conversion c = xt::ConvertValid(o.score);
    EXPECT_TRUE(xt::SameLines(
        Measure1(c.strXml),
        Cat({{"<measure number=\"1\">"},
             xt::Divisions(6),
             P("C", 5)
                 .TimeMod()
                 .Stem("up")
                 .Beam("begin")
                 .Notation("<slur type=\"start\" number=\"1\"/>")
                 .Notation("<tuplet type=\"start\" placement=\"above\"/>"),
             P("E", 5)
                 .Chord()
                 .TimeMod()
                 .Stem("up")
                 .Notation("<articulations>")
                 .Notation("<staccato placement=\"below\"/>")
                 .Notation("</articulations>"),
             P("G", 5).Chord().Tie("start").TimeMod().Stem("up").Notation("<tied type=\"start\"/>"),
             P("D", 5).Chord().TimeMod().Stem("up"),
             P("C", 5)
                 .TimeMod()
                 .Stem("up")
                 .Notation("<slur type=\"stop\" number=\"1\"/>")
                 .Notation("<tuplet type=\"stop\" placement=\"above\"/>"),
             EUp("C", 5).TimeMod().Notation("<slur type=\"start\" number=\"2\"/>"),
             kEnd})));
}

// Slur marks of later chord notes move neither the number nor the open slur.
TEST(ChordVoiceTest, LaterChordNotesLeaveTheSlurState) {
    const struct {
        const char* szName;
        std::function<void(sb::Staff&)> fnAdd;
        Lines slurs;
    } kCases[] = {
        {"a stop on a later note does not count",
         [](sb::Staff& st) {
             st.Note(Q(-1).Slur(1)).Chord(Q(0), {Q(-1).Slur(2), Q(-3).Slur(2)});
             st.Note(Q(-1).Slur(1)).Note(Q(-1).Slur(2));
         },
         {"<slur type=\"start\" number=\"1\"/>", "<slur type=\"stop\" number=\"1\"/>",
          "<slur type=\"start\" number=\"2\"/>", "<slur type=\"stop\" number=\"2\"/>"}},
        {"a start on a later note leaves no slur open at the barline",
         [](sb::Staff& st) {
             st.Note(Q(-1).Slur(1)).Note(Q(-1).Slur(2)).Chord(Q(0), {Q(-1), Q(-3).Slur(1)});
             st.Bar(0).Note(Q(-1).Slur(1));
         },
         {"<slur type=\"start\" number=\"1\"/>", "<slur type=\"stop\" number=\"1\"/>",
          "<slur type=\"start\" number=\"1\"/>"}},
        {"a stop on a later note does not close the slur",
         [](sb::Staff& st) {
             st.Note(Q(-1).Slur(1)).Note(Q(-1).Slur(2)).Note(Q(-1).Slur(1));
             st.Chord(Q(0), {Q(-1), Q(-3).Slur(2)}).Bar(0).Note(Q(-1).Slur(2));
         },
         {"<slur type=\"start\" number=\"1\"/>", "<slur type=\"stop\" number=\"1\"/>",
          "<slur type=\"start\" number=\"2\"/>", "<slur type=\"stop\" number=\"2\"/>"}},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.szName);
        xt::OneStaff o;
        k.fnAdd(o.staff);
        const ts::Conversion c = xt::ConvertValid(o.score);
        EXPECT_TRUE(xt::SameLines(SlurLines(c.strXml), k.slurs));
    }
}

// One note up and one down: the upper one in voice 1, the lower after the backup in voice 2.
TEST(ChordVoiceTest, SplitChord) {
    xt::OneStaff o;
    o.staff.Lyrics({"la", "li"});
    o.staff.Rest(Note::Quarter()).Chord(Q(0), {Up(-3), Down(1)}).Bar(0).Note(Down(1));
    const ts::Conversion c = xt::ConvertValid(o.score);
    EXPECT_TRUE(
        xt::SameLines(xt::PartLines(c.strXml), Cat({kM1,
                                                    Exp::Rest().Voice(1),
                                                    EUp("E", 5, 1).Lyric(1, "single", "la"),
                                                    Backup(8),
                                                    Forward(4),
                                                    EDown("A", 4, 2),
                                                    {"</measure>", "<measure number=\"2\">"},
                                                    EDown("A", 4).Lyric(1, "single", "li"),
                                                    kEnd})));
}

// Single notes go to the voice of their stem; the decision holds for one measure only.
TEST(ChordVoiceTest, TwoVoiceMeasureLayout) {
    xt::OneStaff o;
    o.staff.Note(Up(-1)).Note(Down(1));
    o.staff.Chord(Q(0), {Down(3), Up(-3), Down(5)});
    o.staff.Rest(Note::Quarter()).Bar(0);
    o.staff.Note(Down(1)).Note(Up(-1));
    const ts::Conversion c = xt::ConvertValid(o.score);
    EXPECT_TRUE(
        xt::SameLines(xt::PartLines(c.strXml), Cat({kM1,
                                                    EUp("C", 5, 1),
                                                    EUp("E", 5, 1),
                                                    Exp::Rest().Voice(1),
                                                    Backup(12),
                                                    EDown("A", 4, 2),
                                                    EDown("F", 4, 2),
                                                    EDown("D", 4, 2).Chord(),
                                                    Forward(4),
                                                    {"</measure>", "<measure number=\"2\">"},
                                                    EDown("A", 4),
                                                    EUp("C", 5),
                                                    kEnd})));
}

// Only the stems that were set split a chord; without one, a note head below the middle line is
// the upper voice.
TEST(ChordVoiceTest, GivenStemsSplitAChord) {
    const struct {
        const char* szName;
        std::vector<Note> members;
        Lines voice1, voice2;
    } kCases[] = {
        {"given both ways", {Q(2).Stem(2), Q(-2).Stem(1)}, EUp("D", 5, 1), EDown("G", 4, 2)},
        {"one note without a stem goes by its head",
         {Up(-3), Down(1), Q(-1)},
         EUp("E", 5, 1),
         Cat({EDown("A", 4, 2), P("C", 5).Chord().Voice(2)})},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.szName);
        xt::OneStaff o;
        o.staff.Chord(Q(0), k.members);
        const ts::Conversion c = xt::ConvertValid(o.score);
        EXPECT_TRUE(
            xt::SameLines(Measure1(c.strXml), Cat({kM1, k.voice1, Backup(4), k.voice2, kEnd})));
    }
}

// A chord or rest chord whose stems were never set, or set only one way, is one voice: it makes
// no measure two-voice, and it moves voice 1 by its first note.
TEST(ChordVoiceTest, ChordsWithoutStemsBothWaysStayWhole) {
    xt::ExpectFirstMeasures({
        {"no stems",
         [](sb::Staff& st) {
             st.Chord(Q(0), {Q(-2), Q(2)});
         },
         Cat({kM1, P("D", 5), P("G", 4).Chord(), kEnd})},
        {"stem code 3",
         [](sb::Staff& st) {
             st.Chord(Q(0), {Q(2).Stem(3), Q(0).Stem(3)});
         },
         Cat({kM1, P("G", 4), P("B", 4).Chord(), kEnd})},
        {"a stem given one way only",
         [](sb::Staff& st) {
             st.Chord(Q(0), {Up(2), Q(-2)}).Chord(Q(0), {Down(-2), Q(2)});
         },
         Cat({kM1, EUp("G", 4), P("D", 5).Chord(), EDown("D", 5), P("G", 4).Chord(), kEnd})},
        {"a rest chord: its notes are the upper part",
         [](sb::Staff& st) {
             st.RestChord(Note::Quarter(), {Q(-2), Q(2)});
         },
         Cat({kM1, P("D", 5).Voice(1), P("G", 4).Chord().Voice(1), Backup(4), Exp::Rest().Voice(2),
              kEnd})},
        {"in a two-voice measure",
         [](sb::Staff& st) {
             st.Chord(Q(0), {Up(-3), Down(1)}).Chord(Q(0), {Note::Half(-2), Q(2)});
         },
         Cat({kM1, EUp("E", 5, 1), P("D", 5).Voice(1).Dur(8).Type("half"),
              P("G", 4).Chord().Voice(1), Backup(12), EDown("A", 4, 2), Forward(8), kEnd})},
    });
}

// Single notes with different stems never make two voices.
TEST(ChordVoiceTest, SingleNotesStayInOneVoice) {
    xt::OneStaff o;
    o.staff.Note(Up(-1))
        .Note(Down(1))
        .Chord(Q(0), {Up(-3), Up(-5)})
        .Chord(Q(0), {Down(1), Down(3)});
    const ts::Conversion c = xt::ConvertValid(o.score);
    EXPECT_TRUE(xt::SameLines(
        Measure1(c.strXml), Cat({kM1, EUp("C", 5), EDown("A", 4), EUp("E", 5), EUp("G", 5).Chord(),
                                 EDown("A", 4), EDown("F", 4).Chord(), kEnd})));
}

// Chords that are not split go to voice 1 whole, and are forward time in voice 2.
TEST(ChordVoiceTest, UnsplitChordsInATwoVoiceMeasure) {
    xt::OneStaff o;
    o.staff.Chord(Q(0), {Up(-3), Down(1)});
    o.staff.Chord(Q(0), {Up(-1), Up(-3)});
    // Drawn with one stem down and one up, by their positions.
    o.staff.Chord(Q(0), {Q(-2), Q(2)});
    o.staff.Note(Down(1)).Bar(0);
    const ts::Conversion c = xt::ConvertValid(o.score);
    EXPECT_TRUE(xt::SameLines(Measure1(c.strXml),
                              Cat({kM1, EUp("E", 5, 1), EUp("C", 5, 1), EUp("E", 5, 1).Chord(),
                                   P("D", 5).Voice(1), P("G", 4).Voice(1).Chord(), Backup(12),
                                   EDown("A", 4, 2), Forward(8), EDown("A", 4, 2), kEnd})));
}

// The second voice is written before the closing barline when the staff ends in the measure.
TEST(ChordVoiceTest, TwoVoicesAtTheEndOfTheStaff) {
    sb::Score s(sb::V200);
    s.AddStaff().EndingBar(0).Chord(Q(0), {Up(-3), Down(1)}).Rest(Note::Quarter());
    const ts::Conversion c = xt::ConvertValid(s);
    EXPECT_TRUE(xt::SameLines(
        xt::PartLines(c.strXml),
        Cat({kM1,
             EUp("E", 5, 1),
             Exp::Rest().Voice(1),
             Backup(8),
             EDown("A", 4, 2),
             Forward(4),
             {"<barline location=\"right\">", "<bar-style>light-heavy</bar-style>", "</barline>"},
             kEnd})));
}

// The first pass tracks every accidental in object order; the second starts from the key and
// sees only what it passes: not the later notes of an unsplit chord.
TEST(ChordVoiceTest, AccidentalsInTwoVoices) {
    xt::OneStaff o;
    o.staff.Chord(Q(0), {Up(-3), Down(-1).Sharp()}); // E5, C5 sharp below
    o.staff.Note(Up(-1));                            // C5 in voice 1
    o.staff.Chord(Q(0), {Up(0), Up(1).Sharp()});     // B4, A4 sharp
    o.staff.Note(Down(1));                           // A4 in voice 2
    o.staff.Bar(0).Note(Up(1));
    const ts::Conversion c = xt::ConvertValid(o.score);
    EXPECT_TRUE(xt::SameLines(xt::PartLines(c.strXml),
                              Cat({kM1,
                                   EUp("E", 5, 1),
                                   P("C", 5, 1).Voice(1).Stem("up"),
                                   EUp("B", 4, 1),
                                   P("A", 4, 1).Chord().Voice(1).Acc("sharp").Stem("up"),
                                   Backup(12),
                                   P("C", 5, 1).Voice(2).Acc("sharp").Stem("down"),
                                   Forward(8),
                                   EDown("A", 4, 2),
                                   {"</measure>", "<measure number=\"2\">"},
                                   EUp("A", 4),
                                   kEnd})));
}

// Voice 2 is read under the clef and key where each of its notes stands, not under those the
// measure ends with.
TEST(ChordVoiceTest, ClefAndKeyChangesInTwoVoices) {
    xt::OneStaff o;
    o.staff.Clef(0).Key(0, 0x20);
    o.staff.Chord(Q(0), {Up(-3), Down(3)}); // E5, F4 sharp by the key
    o.staff.Clef(1).Key(0, 0);
    o.staff.Chord(Q(0), {Up(-3), Down(-2)}); // G3, F3
    o.staff.Bar(0);
    const ts::Conversion c = xt::ConvertValid(o.score);
    const Lines kTreble = {"<attributes>",   "<clef>",  "<sign>G</sign>",
                           "<line>2</line>", "</clef>", "</attributes>"};
    const Lines kBass = {"<attributes>",   "<clef>",  "<sign>F</sign>",
                         "<line>4</line>", "</clef>", "</attributes>"};
    const auto Key = [](int nFifths) {
        return Lines{"<attributes>", "<key>", "<fifths>" + std::to_string(nFifths) + "</fifths>",
                     "</key>", "</attributes>"};
    };
    EXPECT_TRUE(xt::SameLines(
        Measure1(c.strXml),
        Cat({kM1, kTreble, Key(1), EUp("E", 5, 1), kBass, Key(0), EUp("G", 3, 1), Backup(8),
             P("F", 4, 1).Voice(2).Stem("down"), EDown("F", 3, 2), kEnd})));
}

// Rests inside chords are written in voice 1; in voice 2 an unsplit chord holds the voice back by
// its length, whatever its first member.
TEST(ChordVoiceTest, RestMembersInTwoVoices) {
    xt::OneStaff o;
    sb::Objs split = o.staff.Members();
    split.Rest(Note::Quarter()).Note(Up(-3)).Note(Down(1));
    o.staff.Chord(Q(0), split).Bar(0);
    sb::Objs unsplit = o.staff.Members();
    unsplit.Rest(Note::Eighth()).Note(Up(-1));
    o.staff.Chord(Q(0), {Up(-3), Down(1)}).Chord(Q(0), unsplit).Note(Down(3)).Bar(0);
    const ts::Conversion c = xt::ConvertValid(o.score);
    EXPECT_TRUE(
        xt::SameLines(xt::PartLines(c.strXml), Cat({{"<measure number=\"1\">"},
                                                    xt::Divisions(8),
                                                    Exp::Rest().Dur(8).Voice(1),
                                                    EUp("E", 5, 1).Dur(8),
                                                    Backup(8),
                                                    EDown("A", 4, 2).Dur(8),
                                                    {"</measure>", "<measure number=\"2\">"},
                                                    EUp("E", 5, 1).Dur(8),
                                                    Exp::Rest().Dur(4).Voice(1).Type("eighth"),
                                                    EUp("C", 5, 1).Dur(8),
                                                    Backup(16),
                                                    EDown("A", 4, 2).Dur(8),
                                                    Forward(8),
                                                    EDown("F", 4, 2).Dur(8),
                                                    {"</measure>"}})));
}

// The lower notes of a split chord sound together: one chord in voice 2, whose later notes
// leave beam, slur and tuplet to the first.
TEST(ChordVoiceTest, LowerNotesOfASplitChordSoundTogether) {
    xt::OneStaff o;
    o.staff.Lyrics({"la"});
    o.staff.Chord(Q(0), {Down(1).Beam(1), Up(-3), Down(3).Beam(1).Slur(1).Staccato()}).Bar(0);
    const ts::Conversion c = xt::ConvertValid(o.score);
    EXPECT_TRUE(
        xt::SameLines(Measure1(c.strXml), Cat({kM1, EUp("E", 5, 1).Lyric(1, "single", "la"),
                                               Backup(4), EDown("A", 4, 2).Beam("begin"),
                                               EDown("F", 4, 2)
                                                   .Chord()
                                                   .Notation("<articulations>")
                                                   .Notation("<staccato placement=\"above\"/>")
                                                   .Notation("</articulations>"),
                                               kEnd})));
}

// Voice 2 starts each note where the score has it: after the rests and the chords voice 1 holds
// alone, and where its split chord stands; never because of a rest that sounds under it.
TEST(ChordVoiceTest, SecondVoiceStandsInTime) {
    xt::ExpectFirstMeasures({
        {"a rest of voice 1 under a lower half note",
         [](sb::Staff& st) {
             st.Chord(Q(0), {Up(-3), Note::Half(1).Stem(2)}).Rest(Note::Quarter());
             st.Chord(Q(0), {Note::Half(-3).Stem(1), Note::Half(1).Stem(2)});
         },
         Cat({kM1, EUp("E", 5, 1), Exp::Rest().Voice(1), EUp("E", 5, 1).Dur(8).Type("half"),
              Backup(16), EDown("A", 4, 2).Dur(8).Type("half"),
              EDown("A", 4, 2).Dur(8).Type("half"), kEnd})},
        {"a split chord after upper notes",
         [](sb::Staff& st) {
             st.Note(Up(-1)).Note(Up(-2)).Chord(Q(0), {Up(-3), Down(1)});
         },
         Cat({kM1, EUp("C", 5, 1), EUp("D", 5, 1), EUp("E", 5, 1), Backup(12), Forward(8),
              EDown("A", 4, 2), kEnd})},
        {"a lower note after a rest that sounded with the one before",
         [](sb::Staff& st) {
             st.Note(Down(1)).Rest(Note::Quarter()).Note(Down(3));
             st.Chord(Q(0), {Up(-3), Down(5)}).Note(Up(-1));
         },
         Cat({kM1, Exp::Rest().Voice(1), EUp("E", 5, 1), EUp("C", 5, 1), Backup(12),
              EDown("A", 4, 2), EDown("F", 4, 2), EDown("D", 4, 2), kEnd})},
        {"the lower part of a rest chord after an upper note",
         [](sb::Staff& st) {
             st.Note(Up(-1)).RestChord(Note::Quarter(), {Down(3)});
             st.Chord(Q(0), {Up(-3), Down(1)});
         },
         Cat({kM1, EUp("C", 5, 1), Exp::Rest().Voice(1), EUp("E", 5, 1), Backup(12), Forward(4),
              EDown("F", 4, 2), EDown("A", 4, 2), kEnd})},
        {"forward time left at the barline",
         [](sb::Staff& st) {
             st.Chord(Q(0), {Up(-3), Down(1)}).Note(Down(3)).Rest(Note::Half());
         },
         Cat({kM1, EUp("E", 5, 1), Exp::Rest().Voice(1).Dur(8).Type("half"), Backup(12),
              EDown("A", 4, 2), EDown("F", 4, 2), Forward(4), kEnd})},
    });
}

// Directions and attributes belong to the first pass; the second pass writes none of them, and a
// clef after its notes leaves their pitches alone.
TEST(ChordVoiceTest, SecondPassWritesOnlyNotes) {
    xt::OneStaff o;
    o.staff.Chord(Q(0), {Up(-3), Down(1)}).Text(-8, "dolce").Clef(1).Bar(0);
    const ts::Conversion c = xt::ConvertValid(o.score);
    EXPECT_TRUE(xt::SameLines(Measure1(c.strXml),
                              Cat({kM1,
                                   EUp("E", 5, 1),
                                   {"<direction placement=\"above\">", "<direction-type>",
                                    "<words relative-y=\"60\">dolce</words>", "</direction-type>",
                                    "</direction>", "<attributes>", "<clef>", "<sign>F</sign>",
                                    "<line>4</line>", "</clef>", "</attributes>"},
                                   Backup(4),
                                   EDown("A", 4, 2),
                                   kEnd})));
}

// The tie starts of both passes count, tracked or written, in the order they are met.
TEST(ChordVoiceTest, TieStartsOfBothPasses) {
    xt::OneStaff o;
    o.staff.Chord(Q(0), {Up(-3), Down(3).Sharp().TieStart()});
    o.staff.Note(Up(3).Natural().TieStart()).Bar(0);
    o.staff.Note(Down(3).TieEnd());
    const ts::Conversion c = xt::ConvertValid(o.score);
    EXPECT_TRUE(
        xt::SameLines(xt::PartLines(c.strXml),
                      Cat({kM1,
                           EUp("E", 5, 1),
                           P("F", 4).Tie("start").Voice(1).Acc("natural").Stem("up").Notation(
                               "<tied type=\"start\"/>"),
                           Backup(8),
                           P("F", 4, 1).Tie("start").Voice(2).Acc("sharp").Stem("down").Notation(
                               "<tied type=\"start\"/>"),
                           {"</measure>", "<measure number=\"2\">"},
                           P("F", 4).Tie("stop").Stem("down").Notation("<tied type=\"stop\"/>"),
                           kEnd})));
}

// Notes of voice 2 take no syllable, and the counter does not move for them.
TEST(ChordVoiceTest, SyllablesInTwoVoices) {
    xt::OneStaff o;
    o.staff.Lyrics({"a", "b", "c"});
    o.staff.Note(Up(-1)).Note(Down(1)).Chord(Q(0), {Down(3), Up(-3)}).Bar(0).Note(Down(1));
    const ts::Conversion c = xt::ConvertValid(o.score);
    EXPECT_TRUE(
        xt::SameLines(xt::PartLines(c.strXml), Cat({kM1,
                                                    EUp("C", 5, 1).Lyric(1, "single", "a"),
                                                    EUp("E", 5, 1).Lyric(1, "single", "b"),
                                                    Backup(8),
                                                    EDown("A", 4, 2),
                                                    EDown("F", 4, 2),
                                                    {"</measure>", "<measure number=\"2\">"},
                                                    EDown("A", 4).Lyric(1, "single", "c"),
                                                    kEnd})));
}

// Grace notes add no time to voice 1, to its backup, or to the forward of voice 2.
TEST(ChordVoiceTest, GraceNotesTakeNoTime) {
    const Lines kDiv8 = Cat({{"<measure number=\"1\">"}, xt::Divisions(8)});
    xt::ExpectFirstMeasures({
        {"a grace note in voice 1",
         [](sb::Staff& st) {
             st.Note(Note::Eighth(-1).Stem(1).Grace()).Chord(Q(0), {Up(-3), Down(1)});
         },
         Cat({kDiv8, EUp("C", 5, 1).Grace().Type("eighth"), EUp("E", 5, 1).Dur(8), Backup(8),
              EDown("A", 4, 2).Dur(8), kEnd})},
        {"a split grace chord",
         [](sb::Staff& st) {
             st.Chord(Q(0), {Note::Eighth(-3).Stem(1).Grace(), Note::Eighth(1).Stem(2).Grace()});
         },
         Cat({kDiv8, EUp("E", 5, 1).Grace().Type("eighth"), Backup(0),
              EDown("A", 4, 2).Grace().Type("eighth"), kEnd})},
        {"an unsplit grace chord",
         [](sb::Staff& st) {
             st.Chord(Q(0), {Up(-3), Down(1)});
             st.Chord(Q(0), {Note::Eighth(-1).Stem(1).Grace(), Note::Eighth(-3).Stem(1).Grace()});
             st.Note(Down(3));
         },
         Cat({kDiv8, EUp("E", 5, 1).Dur(8), EUp("C", 5, 1).Grace().Type("eighth"),
              EUp("E", 5, 1).Grace().Chord().Type("eighth"), Backup(8), EDown("A", 4, 2).Dur(8),
              EDown("F", 4, 2).Dur(8), kEnd})},
    });
}

// A grace chord in one voice: <grace/> leads every note, before <chord/>.
TEST(ChordVoiceTest, GraceChord) {
    xt::OneStaff o;
    o.staff.Chord(Q(0), {Note::Eighth(-1).Grace(), Note::Eighth(-3).Grace()}).Note(Q(-1));
    const ts::Conversion c = xt::ConvertValid(o.score);
    EXPECT_TRUE(xt::SameLines(Measure1(c.strXml), Cat({{"<measure number=\"1\">"},
                                                       xt::Divisions(8),
                                                       P("C", 5).Grace().Type("eighth"),
                                                       P("E", 5).Grace().Chord().Type("eighth"),
                                                       P("C", 5).Dur(8),
                                                       kEnd})));
}

const Lines kEnding1Start = {"<barline location=\"left\">", "<ending type=\"start\" number=\"1\"/>",
                             "</barline>"};

// An ending object inside a two-voice measure does not cut its second voice short.
TEST(ChordVoiceTest, EndingInsideATwoVoiceMeasure) {
    xt::OneStaff o;
    o.staff.Note(Q(-1)).Bar(0);
    o.staff.Chord(Q(0), {Up(-3), Down(1)}).Ending(1).Chord(Q(0), {Up(-2), Down(3)});
    o.staff.Bar(7).Note(Q(-1));
    const ts::Conversion c = xt::ConvertValid(o.score);
    EXPECT_TRUE(
        xt::SameLines(xt::MeasureLines(c.strXml, 2),
                      Cat({{"<measure number=\"2\">"},
                           kEnding1Start,
                           EUp("E", 5, 1),
                           EUp("D", 5, 1),
                           Backup(8),
                           EDown("A", 4, 2),
                           EDown("F", 4, 2),
                           {"<barline location=\"right\">", "<bar-style>light-heavy</bar-style>",
                            "<ending type=\"stop\" number=\"1\"/>",
                            "<repeat direction=\"backward\"/>", "</barline>"},
                           kEnd})));
}

// The search for a split chord still stops at an ending object.
TEST(ChordVoiceTest, EndingStopsTheSearchForASplitChord) {
    xt::OneStaff o;
    o.staff.Note(Q(-1)).Bar(0);
    o.staff.Note(Up(-1)).Ending(1).Chord(Q(0), {Up(-3), Down(1)}).Bar(0).Note(Q(-1));
    const ts::Conversion c = xt::ConvertValid(o.score);
    EXPECT_TRUE(xt::SameLines(xt::MeasureLines(c.strXml, 2), Cat({{"<measure number=\"2\">"},
                                                                  kEnding1Start,
                                                                  EUp("C", 5),
                                                                  EUp("E", 5),
                                                                  EDown("A", 4).Chord(),
                                                                  {"</measure>"}})));
}

// After an ending object a rest chord makes no two voices either: it is written whole in the only
// voice, its rest and then its notes as one chord with it.
TEST(ChordVoiceTest, RestChordAfterAnEndingObject) {
    const struct {
        const char* szName;
        std::vector<Note> notes;
        Lines chord;
    } kCases[] = {
        {"notes below the rest",
         {Down(1), Down(3)},
         Cat({Exp::Rest(), EDown("A", 4).Chord(), EDown("F", 4).Chord()})},
        {"notes above the rest", {Up(-1)}, Cat({Exp::Rest(), EUp("C", 5).Chord()})},
        {"notes both ways",
         {Up(-3), Down(1)},
         Cat({Exp::Rest(), EUp("E", 5).Chord(), EDown("A", 4).Chord()})},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.szName);
        xt::OneStaff o;
        o.staff.Note(Q(-1)).Bar(0);
        o.staff.Note(Up(-1)).Ending(1).RestChord(Note::Quarter(), k.notes).Bar(0).Note(Q(-1));
        const ts::Conversion c = xt::ConvertValid(o.score);
        EXPECT_TRUE(xt::SameLines(xt::MeasureLines(c.strXml, 2), Cat({{"<measure number=\"2\">"},
                                                                      kEnding1Start,
                                                                      EUp("C", 5),
                                                                      k.chord,
                                                                      {"</measure>"}})));
    }
}

// A rest chord whose notes lie in one voice stands for two voices: the rest is one, the notes the
// other. It makes its measure a two-voice one: the upper part in voice 1, the lower part in voice
// 2 at the rest chord's time.
TEST(ChordVoiceTest, RestChordMakesTwoVoices) {
    const struct {
        const char* szName;
        std::function<void(sb::Staff&)> fnAdd;
        Lines upper;
        int nVoice1;
        Lines lower;
    } kCases[] = {
        {"notes below the rest",
         [](sb::Staff& st) {
             st.RestChord(Note::Quarter(), {Down(1), Down(3)});
         },
         Exp::Rest().Voice(1), 12, Cat({EDown("A", 4, 2), EDown("F", 4, 2).Chord()})},
        {"notes above the rest",
         [](sb::Staff& st) {
             st.RestChord(Note::Quarter(), {Up(-1), Up(-3)});
         },
         Cat({EUp("C", 5, 1), EUp("E", 5, 1).Chord()}), 12, Exp::Rest().Voice(2)},
        {"other members are passed over",
         [](sb::Staff& st) {
             sb::Objs m = st.Members();
             m.Rest(Note::Quarter()).Note(Down(1)).Dynamic(0, 0, 5).Rest(Note::Quarter());
             m.Note(Down(3));
             st.RestChord(Note::Quarter(), m);
         },
         Exp::Rest().Voice(1), 12, Cat({EDown("A", 4, 2), EDown("F", 4, 2).Chord()})},
        {"default stems",
         [](sb::Staff& st) {
             st.RestChord(Note::Quarter(), {Q(-1), Q(-3)});
         },
         Exp::Rest().Voice(1), 12, Cat({P("C", 5).Voice(2), P("E", 5).Voice(2).Chord()})},
        {"a longer rest",
         [](sb::Staff& st) {
             st.RestChord(Note::Half(), {Down(1), Down(3)});
         },
         Exp::Rest().Dur(8).Type("half").Voice(1), 16,
         Cat({EDown("A", 4, 2), EDown("F", 4, 2).Chord()})},
        {"longer notes",
         [](sb::Staff& st) {
             st.RestChord(Note::Quarter(), {Note::Half(1).Stem(2), Note::Half(3).Stem(2)});
         },
         Exp::Rest().Voice(1), 12,
         Cat({EDown("A", 4, 2).Dur(8).Type("half"), EDown("F", 4, 2).Dur(8).Type("half").Chord()})},
        {"longer notes above",
         [](sb::Staff& st) {
             st.RestChord(Note::Quarter(), {Note::Half(-1).Stem(1), Note::Half(-3).Stem(1)});
         },
         Cat({EUp("C", 5, 1).Dur(8).Type("half"), EUp("E", 5, 1).Dur(8).Type("half").Chord()}), 16,
         Exp::Rest().Voice(2)},
        {"a longer rest below the notes",
         [](sb::Staff& st) { st.RestChord(Note::Half(), {Up(-1)}); }, EUp("C", 5, 1), 12,
         Exp::Rest().Dur(8).Type("half").Voice(2)},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.szName);
        xt::OneStaff o;
        o.staff.Lyrics({"a", "b"});
        o.staff.Note(Up(-5));
        k.fnAdd(o.staff);
        o.staff.Note(Up(-5));
        const ts::Conversion c = xt::ConvertValid(o.score);
        // The upper notes around it add no time to voice 2; the rest chord's notes take no
        // syllable.
        EXPECT_TRUE(xt::SameLines(Measure1(c.strXml),
                                  Cat({kM1, EUp("G", 5, 1).Lyric(1, "single", "a"), k.upper,
                                       EUp("G", 5, 1).Lyric(1, "single", "b"), Backup(k.nVoice1),
                                       Forward(4, 2), k.lower, kEnd})));
    }
}

// A measure that starts with a rest chord: the lower voice's notes after it go on in voice 2,
// the upper voice's in voice 1.
TEST(ChordVoiceTest, MeasureStartingWithARestChord) {
    xt::ExpectFirstMeasures({
        {"a whole note above a half rest, then the lower voice's quarters",
         [](sb::Staff& st) {
             st.RestChord(Note::Half(), {Note::Whole(-1).Stem(1)}).Note(Down(4)).Note(Down(3));
         },
         Cat({kM1, EUp("C", 5, 1).Dur(16).Type("whole"), Backup(16),
              Exp::Rest().Dur(8).Type("half").Voice(2), EDown("E", 4, 2), EDown("F", 4, 2), kEnd})},
        {"a quarter above a whole rest, then the upper voice's quarters",
         [](sb::Staff& st) {
             st.RestChord(Note::Whole(), {Up(-1)}).Note(Up(-2)).Note(Up(-3)).Note(Up(-4));
         },
         Cat({kM1, EUp("C", 5, 1), EUp("D", 5, 1), EUp("E", 5, 1), EUp("F", 5, 1), Backup(16),
              Exp::Rest().Dur(16).Type("whole").Voice(2), kEnd})},
    });
}

// In a two-voice measure a chord whose stems all point down is the lower voice's: voice 2 has it
// where it has reached, and voice 1 only takes its accidentals.
TEST(ChordVoiceTest, ChordOfTheLowerVoice) {
    xt::ExpectFirstMeasures({
        {"an alto divisi between two split chords",
         [](sb::Staff& st) {
             st.Chord(Q(0), {Note::Half(-3).Stem(1), Note::Half(-5).Stem(1), Down(1), Down(-1)});
             st.Chord(Q(0), {Down(2), Down(0)});
             st.Chord(Q(0), {Note::Half(-2).Stem(1), Note::Half(-4).Stem(1), Note::Half(3).Stem(2),
                             Note::Half(1).Stem(2)});
         },
         Cat({kM1, EUp("E", 5, 1).Dur(8).Type("half"), EUp("G", 5, 1).Dur(8).Type("half").Chord(),
              EUp("D", 5, 1).Dur(8).Type("half"), EUp("F", 5, 1).Dur(8).Type("half").Chord(),
              Backup(16), EDown("A", 4, 2), EDown("C", 5, 2).Chord(), EDown("G", 4, 2),
              EDown("B", 4, 2).Chord(), EDown("F", 4, 2).Dur(8).Type("half"),
              EDown("A", 4, 2).Dur(8).Type("half").Chord(), kEnd})},
        {"stems drawn down by position",
         [](sb::Staff& st) {
             st.Chord(Q(0), {Up(-3), Down(1)}).Chord(Q(0), {Q(0), Q(-2)});
         },
         Cat({kM1, EUp("E", 5, 1), Backup(4), EDown("A", 4, 2), P("B", 4).Voice(2),
              P("D", 5).Voice(2).Chord(), kEnd})},
        {"after voice 1's rest",
         [](sb::Staff& st) {
             st.Chord(Q(0), {Up(-3), Down(1)}).Rest(Note::Half()).Chord(Q(0), {Down(2), Down(0)});
         },
         Cat({kM1, EUp("E", 5, 1), Exp::Rest().Dur(8).Type("half").Voice(1), Backup(12),
              EDown("A", 4, 2), Forward(8), EDown("G", 4, 2), EDown("B", 4, 2).Chord(), kEnd})},
        {"its sharp holds for voice 1's next note",
         [](sb::Staff& st) {
             st.Chord(Q(0), {Up(-3), Down(1)}).Chord(Q(0), {Down(3).Sharp(), Down(1)});
             st.Note(Up(3));
         },
         Cat({kM1, EUp("E", 5, 1), P("F", 4, 1).Voice(1).Stem("up"), Backup(8), EDown("A", 4, 2),
              P("F", 4, 1).Voice(2).Stem("down").Acc("sharp"), EDown("A", 4, 2).Chord(), kEnd})},
        {"in a one-voice measure it stays in the only voice",
         [](sb::Staff& st) {
             st.Note(Up(-1)).Chord(Q(0), {Down(2), Down(0)});
         },
         Cat({kM1, EUp("C", 5), EDown("G", 4), EDown("B", 4).Chord(), kEnd})},
    });
}

// In a two-voice measure the rest chord writes one part in each pass.
TEST(ChordVoiceTest, RestChordInTwoVoiceMeasure) {
    const struct {
        const char* szName;
        std::function<void(sb::Staff&)> fnAdd;
        Lines measure;
    } kCases[] = {
        {"notes below the rest",
         [](sb::Staff& st) {
             st.Chord(Q(0), {Up(-3), Down(1)}).RestChord(Note::Quarter(), {Down(3), Down(5)});
             st.Note(Down(1));
         },
         Cat({kM1, EUp("E", 5, 1), Exp::Rest().Voice(1), Backup(8), EDown("A", 4, 2),
              EDown("F", 4, 2), EDown("D", 4, 2).Chord(), EDown("A", 4, 2), kEnd})},
        {"notes above the rest, after forward time",
         [](sb::Staff& st) {
             st.Rest(Note::Quarter()).Chord(Q(0), {Up(-3), Down(1)});
             st.RestChord(Note::Quarter(), {Up(-1), Up(-5)}).Note(Down(3));
         },
         Cat({kM1, Exp::Rest().Voice(1), EUp("E", 5, 1), EUp("C", 5, 1), EUp("G", 5, 1).Chord(),
              Backup(12), Forward(4), EDown("A", 4, 2), Exp::Rest().Voice(2), EDown("F", 4, 2),
              kEnd})},
        {"forward time before the notes of the rest chord",
         [](sb::Staff& st) {
             st.Chord(Q(0), {Up(-3), Down(1)}).Rest(Note::Quarter());
             st.RestChord(Note::Quarter(), {Down(3)});
         },
         Cat({kM1, EUp("E", 5, 1), Exp::Rest().Voice(1), Exp::Rest().Voice(1), Backup(12),
              EDown("A", 4, 2), Forward(4), EDown("F", 4, 2), kEnd})},
        {"a rest chord without members adds no time",
         [](sb::Staff& st) {
             st.RestChord(Note::Quarter(), sb::Objs(sb::V200)).Chord(Q(0), {Up(-3), Down(1)});
         },
         Cat({kM1, Exp::Rest().Voice(1), EUp("E", 5, 1), Backup(4), EDown("A", 4, 2), kEnd})},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.szName);
        xt::OneStaff o;
        o.staff.Lyrics({"a", "b"});
        k.fnAdd(o.staff);
        o.staff.Bar(0);
        const ts::Conversion c = xt::ConvertValid(o.score);
        // Only the first note of voice 1 takes a syllable here; strip it for the comparison.
        Lines m = Measure1(c.strXml);
        const Lines kLyric = {"<lyric number=\"1\">", "<syllabic>single</syllabic>",
                              "<text>a</text>", "</lyric>"};
        const size_t nAt = xt::FindRun(m, kLyric);
        ASSERT_NE(nAt, std::string::npos) << xt::Join(m);
        m.erase(m.begin() + static_cast<long>(nAt), m.begin() + static_cast<long>(nAt + 4));
        EXPECT_EQ(xt::FindRun(m, {"<lyric number=\"1\">"}), std::string::npos);
        EXPECT_TRUE(xt::SameLines(m, k.measure));
    }
}

// A rest chord with notes in both voices is a split chord: it makes the measure two-voice,
// and its lower notes go to voice 2 as one chord.
TEST(ChordVoiceTest, SplitRestChord) {
    xt::OneStaff o;
    o.staff.Rest(Note::Quarter()).RestChord(Note::Quarter(), {Up(-3), Down(1), Down(3)}).Bar(0);
    const ts::Conversion c = xt::ConvertValid(o.score);
    // The lower notes are written once, in voice 2.
    EXPECT_TRUE(xt::SameLines(
        Measure1(c.strXml),
        Cat({kM1, Exp::Rest().Voice(1), Exp::Rest().Voice(1), EUp("E", 5, 1).Chord(), Backup(8),
             Forward(4), EDown("A", 4, 2), EDown("F", 4, 2).Chord(), kEnd})));
}

// A rest chord without notes is the rest followed by its member rests.
TEST(ChordVoiceTest, RestChordWithoutNotes) {
    xt::OneStaff o;
    sb::Objs m = o.staff.Members();
    m.Rest(Note::Eighth());
    o.staff.RestChord(Note::Quarter(), m).RestChord(Note::Half(), sb::Objs(sb::V200));
    const ts::Conversion c = xt::ConvertValid(o.score);
    EXPECT_TRUE(xt::SameLines(Measure1(c.strXml), Cat({{"<measure number=\"1\">"},
                                                       xt::Divisions(8),
                                                       Exp::Rest().Dur(8),
                                                       Exp::Rest().Dur(4).Type("eighth"),
                                                       Exp::Rest().Dur(16).Type("half"),
                                                       kEnd})));
}

} // namespace

namespace {

// How far into its measure the part has been written at the furthest, following every note
// (chord notes and grace notes take no time of their own), backup and forward.
int FurthestTime(const Lines& measure) {
    int nAt = 0;
    int nFurthest = 0;
    int nSign = 0; // +1 in a note or forward, -1 in a backup, 0 elsewhere or in a chord note
    for (const std::string& s : measure) {
        if (s == "<note>" || s == "<forward>")
            nSign = 1;
        else if (s == "<backup>")
            nSign = -1;
        else if (s == "<chord/>")
            nSign = 0;
        else if (s.compare(0, 10, "<duration>") == 0 && nSign != 0)
            nAt += nSign * std::stoi(s.substr(10));
        nFurthest = std::max(nFurthest, nAt);
    }
    return nFurthest;
}

// A piano song in 4/4: the right hand carries its melody over two lower notes in its split
// chords, the left hand chords in both voices and chords whose stems were never set.
sb::Score PianoSong() {
    sb::Score score(sb::V200);
    score.Title("Evening Song");
    sb::Staff& right = score.AddStaff("Right hand");
    right.Patch(0).EndingBar(0);
    right.Clef(0).Key(0, 0x20).Time(4, 2);
    right.Note(Q(-2)).Note(Q(-3)).Chord(Q(0), {Q(-4).Sharp(), Q(-2)}).Note(Q(-1)).Bar();
    // Voice 1 rests while the lower half notes still sound.
    right.Chord(Q(0), {Up(-5), Note::Half(-1).Stem(2), Note::Half(1).Stem(2)});
    right.Rest(Note::Quarter());
    right.Chord(Q(0), {Note::Half(-4).Stem(1), Note::Half(0).Stem(2), Note::Half(2).Stem(2)});
    right.Bar();
    // The lower notes start where their chord stands, after two upper notes.
    right.Note(Up(-3)).Note(Up(-2));
    right.Chord(Q(0), {Note::Half(-1).Stem(1), Note::Half(1).Stem(2), Note::Half(3).Stem(2)});
    right.Bar().TempVar(-9, 0, 1);
    right.Chord(Q(0), {Note::Whole(-2).Stem(1), Note::Whole(0).Stem(2), Note::Whole(2).Stem(2)});

    sb::Staff& left = score.AddStaff("Left hand");
    left.Patch(0).EndingBar(0);
    left.Clef(1).Key(0, 0x20).Time(4, 2);
    left.Note(Note::Half(4)).Chord(Q(0), {Note::Half(-2), Note::Half(2)}).Bar();
    left.Chord(Q(0), {Note::Half(-3).Stem(1), Note::Half(1).Stem(2), Note::Half(4).Stem(2)});
    left.Chord(Q(0), {Up(-2), Down(2), Down(4)}).Rest(Note::Quarter()).Bar();
    left.Note(Note::Whole(4)).Bar();
    left.Chord(Q(0), {Note::Whole(-3), Note::Whole(4)});
    return score;
}

// No voice of either hand runs past the barline, and the document loads elsewhere too.
TEST(ChordVoiceTest, PianoSongKeepsEachVoiceInItsMeasure) {
    const ts::Conversion c = xt::ConvertValid(PianoSong());
    ts::KeepText(c.strXml, "piano-song.xml");
    for (int nPart = 1; nPart <= 2; ++nPart) {
        for (int nMeasure = 1; nMeasure <= 4; ++nMeasure) {
            SCOPED_TRACE(testing::Message() << "part " << nPart << " measure " << nMeasure);
            const Lines m = xt::MeasureLines(c.strXml, nMeasure, nPart);
            ASSERT_FALSE(m.empty());
            EXPECT_EQ(FurthestTime(m), 16) << xt::Join(m);
        }
    }
}

} // namespace
