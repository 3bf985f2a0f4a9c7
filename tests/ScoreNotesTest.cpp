// --notes: the lines that tell what to check in each saved score, before its outcome line.

#include "CommandLineScores.h"
#include "ScoreBuilder.h"
#include "TestSupport.h"
#include "XmlTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using sb::Note;
using xt::Down;
using xt::Q;
using xt::Up;

// Appends n notes and no barline, so the caller decides where the measure ends.
void Quarters(sb::Staff& st, int n) {
    for (int i = 0; i < n; ++i) st.Note(Q(-1));
}
void Eighths(sb::Staff& st, int n) {
    for (int i = 0; i < n; ++i) st.Note(Note::Eighth(-1));
}

// One score and the exact notes it must produce. The file name is left out because it depends on
// the case's position in the table.
struct NotesCase {
    const char* szName;
    std::function<void(sb::Score&)> fnBuild;
    // The lines before the outcome line, without the input's name in front.
    std::vector<std::string> lines;
};

// The position is part of the tests: it names the file, the parallel test puts the broken score
// after case 2, and the terminal test needs cases 0 and 4 to have notes. Add new cases at the end.
const NotesCase kCases[] = {
    {"4/4: a bar too long and one too short",
     [](sb::Score& s) {
         sb::Staff& st = s.AddStaff("Piano");
         // The second argument is the power of two of the beat: 2 gives /4 and 3 gives /8, so
         // Time(6, 3) is 6/8.
         st.Time(4, 2);
         Quarters(st, 4);
         st.Bar();
         Quarters(st, 5);
         st.Bar();
         Quarters(st, 3);
         st.Bar();
         Quarters(st, 4);
     },
     {" : staff 1 \"Piano\", measure 2: voice 1 lasts 5/4 in 4/4.",
      " : staff 1 \"Piano\", measure 3: voice 1 lasts 3/4 in 4/4."}},
    {"3/4: lengths over the smallest power of two that makes them whole",
     [](sb::Score& s) {
         sb::Staff& st = s.AddStaff("Alto");
         st.Time(3, 2);
         Quarters(st, 3);
         st.Bar();
         Quarters(st, 3);
         // Three quarters and an eighth are 7/8. The sixteenth in the next measure makes 13/16.
         st.Note(Note::Eighth(-1)).Bar();
         Quarters(st, 3);
         // The half note alone is reported as 2/4, not 1/2, so the denominator doesn't drop below
         // that of the time signature.
         st.Note(Note::Sixteenth(-1)).Bar().Note(Note::Half(-1)).Bar();
         Quarters(st, 3);
     },
     {" : staff 1 \"Alto\", measure 2: voice 1 lasts 7/8 in 3/4.",
      " : staff 1 \"Alto\", measure 3: voice 1 lasts 13/16 in 3/4.",
      " : staff 1 \"Alto\", measure 4: voice 1 lasts 2/4 in 3/4."}},
    {"6/8",
     [](sb::Score& s) {
         sb::Staff& st = s.AddStaff("Flute");
         st.Time(6, 3);
         Eighths(st, 6);
         st.Bar();
         Eighths(st, 7);
         st.Bar();
         Eighths(st, 5);
         // Two dotted quarters fill 6/8 exactly, so the last measure gives no line on account of
         // its length either.
         st.Bar().Note(Note::Quarter(-1).Dot()).Note(Note::Quarter(-1).Dot());
     },
     {" : staff 1 \"Flute\", measure 2: voice 1 lasts 7/8 in 6/8.",
      " : staff 1 \"Flute\", measure 3: voice 1 lasts 5/8 in 6/8."}},
    {"a pickup and a short last bar get no note, a long first bar does",
     [](sb::Score& s) {
         sb::Staff& st = s.AddStaff("Pickup");
         // One quarter in measure 1 is a pickup. Only a first measure that is too long gets a
         // line, as in the staff "Long".
         st.Time(4, 2).Note(Q(-1)).Bar();
         Quarters(st, 4);
         st.Bar();
         Quarters(st, 2);
         sb::Staff& st2 = s.AddStaff("Long");
         st2.Time(4, 2);
         Quarters(st2, 5);
         st2.Bar();
         Quarters(st2, 4);
         // The last bar with notes, before the closing barline's empty measure.
         sb::Staff& st3 = s.AddStaff("Closed");
         st3.Time(4, 2).Note(Q(-1)).Bar();
         Quarters(st3, 4);
         st3.Bar();
         Quarters(st3, 3);
         // This barline opens an empty measure 4. Measure 3 must still pass as the last one, or
         // its 3/4 would be reported.
         st3.Bar(3);
     },
     {" : staff 2 \"Long\", measure 1: voice 1 lasts 5/4 in 4/4."}},
    {"a two-voice bar whose voice 2 is short; grace notes take no time",
     [](sb::Score& s) {
         sb::Staff& st = s.AddStaff("Piano");
         st.Time(4, 2);
         Quarters(st, 4);
         // The chord gives both voices a quarter. The notes after it bring voice 1 to four
         // quarters and leave voice 2 at 1/4. If the grace eighth took time, voice 1 would last
         // 9/8 and get a line too.
         st.Bar().Chord(Q(0), {Up(-3), Down(1)});
         st.Note(Up(-4)).Note(Up(-4)).Note(Note::Eighth(-4).Stem(1).Grace()).Note(Up(-4)).Bar();
         Quarters(st, 4);
     },
     {" : staff 1 \"Piano\", measure 2: voice 2 lasts 1/4 in 4/4."}},
    {"instrument changes and controllers, one line per staff, the kinds present",
     [](sb::Score& s) {
         sb::Staff& st = s.AddStaff("Piano LH");
         // The instrument before the first note counts as a change, which makes three. This
         // controller and the eleven from the loop make twelve.
         st.Instrument().Note(Q(-1)).Instrument().MPC(0, 0).Instrument();
         for (int i = 0; i < 11; ++i) st.MPC(0, 0);
         // Covers the singular wording: one of each kind still takes "are", while the single kind
         // in "Alone" takes "is".
         s.AddStaff("One").Instrument().MPC(0, 0).Note(Q(-1));
         s.AddStaff("Alone").MPC(0, 0).Note(Q(-1));
         s.AddStaff("Two").Instrument().Instrument().Note(Q(-1));
     },
     {" : staff 1 \"Piano LH\": 3 instrument changes and 12 MIDI controller events are not "
      "converted.",
      " : staff 2 \"One\": 1 instrument change and 1 MIDI controller event are not converted.",
      " : staff 3 \"Alone\": 1 MIDI controller event is not converted.",
      " : staff 4 \"Two\": 2 instrument changes are not converted."}},
    {"unknown clef codes, once each in the order they first appear, after the other lines",
     [](sb::Score& s) {
         // The tab and the control character must appear escaped in the notes, so that a staff
         // name can't break up a line.
         sb::Staff& st = s.AddStaff("Drums\tkit\x01");
         // Code 4 comes twice and gives one line, and code 0 gives none. The clefs stand before
         // the instrument change here, yet their lines come after its line.
         st.Clef(4).Time(2, 2).Note(Q(-1)).Clef(0).Clef(9).Clef(4).Instrument();
         st.Note(Q(-1)).Bar().Note(Q(-1)).Note(Q(-1)).Note(Q(-1)).Bar().Note(Q(-1));
     },
     {" : staff 1 \"Drums\\tkit\\x01\", measure 2: voice 1 lasts 3/4 in 2/4.",
      " : staff 1 \"Drums\\tkit\\x01\": 1 instrument change is not converted.",
      " : staff 1 \"Drums\\tkit\\x01\": clef code 4 is written as a treble clef.",
      " : staff 1 \"Drums\\tkit\\x01\": clef code 9 is written as a treble clef."}},
    {"a staff without a time signature, and measures before the first one",
     [](sb::Score& s) {
         sb::Staff& st = s.AddStaff("Free");
         // Without a time signature there is no length to compare with, so these five quarters
         // give no line.
         Quarters(st, 5);
         st.Bar().Note(Q(-1)).Bar().Note(Q(-1));
         sb::Staff& st2 = s.AddStaff("Late");
         Quarters(st2, 5);
         st2.Bar();
         Quarters(st2, 3);
         // Measures 1 and 2 come before the signature and stay unreported at 5 and 3 quarters.
         // Checking starts with measure 3.
         st2.Bar().Time(4, 2);
         Quarters(st2, 3);
         st2.Bar();
         Quarters(st2, 4);
     },
     {" : staff 2 \"Late\", measure 3: voice 1 lasts 3/4 in 4/4."}},
};

std::string FileName(size_t i) {
    return "s" + std::to_string(i) + ".nwc";
}

// What the program writes for score i: its notes, then its outcome line.
std::string ExpectedLines(size_t i) {
    std::string str;
    for (const std::string& strLine : kCases[i].lines) str += FileName(i) + strLine + "\n";
    return str + FileName(i) + " : conversion saved to s" + std::to_string(i) + ".xml.\n";
}

class ScoreNotesTest : public testing::Test {
protected:
    // Runs before each test, so every test starts with the scores of all cases in its own
    // directory.
    void SetUp() override {
        for (size_t i = 0; i < std::size(kCases); ++i) {
            sb::Score s(sb::V200);
            kCases[i].fnBuild(s);
            ts::WriteFile(m_dir.File(FileName(i)), s.Build());
        }
    }
    ts::TempDir m_dir;
};

TEST_F(ScoreNotesTest, LinesOfEachScore) {
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(kCases[i].szName);
        const ts::RunResult plain = ts::RunProgram({FileName(i)}, m_dir.Path());
        // Must be read before the second run, which saves to the same file name. The last check
        // compares the two results.
        const std::string strXml = ts::ReadFile(m_dir.File("s" + std::to_string(i) + ".xml"));
        EXPECT_EQ(ts::ValidateMusicXmlText(strXml), "");
        const ts::RunResult r = ts::RunProgram({"--notes", "--strict", FileName(i)}, m_dir.Path());
        // Notes are not failures: the status stays 0 even with --strict.
        EXPECT_EQ(r.nStatus, 0);
        EXPECT_EQ(r.strErr, ExpectedLines(i));
        EXPECT_EQ(r.strOut, "");
        // The notes change nothing else.
        EXPECT_EQ(plain.strErr,
                  FileName(i) + " : conversion saved to s" + std::to_string(i) + ".xml.\n");
        EXPECT_EQ(ts::ReadFile(m_dir.File("s" + std::to_string(i) + ".xml")), strXml);
    }
}

// With parallel jobs each score's notes come with its outcome line, in input order; a failed
// conversion has no notes and counts for --strict as before.
TEST_F(ScoreNotesTest, WithParallelJobs) {
    ts::WriteFile(m_dir.File("broken.nwc"), ts::BrokenScore());
    std::vector<std::string> vecArgs = {"--notes", "--strict", "-j", "8"};
    std::string strExpected;
    for (size_t i = 0; i < std::size(kCases); ++i) {
        vecArgs.push_back(FileName(i));
        strExpected += ExpectedLines(i);
        // Puts the failing score in the middle of the list, so its message has to come between the
        // lines of scores 2 and 3 even when the jobs finish in another order.
        if (i == 2) {
            vecArgs.push_back("broken.nwc");
            // Takes the expected error text from a run without --notes. Any note added for the
            // failed score would therefore show as a difference.
            const ts::RunResult one = ts::RunProgram({"broken.nwc"}, m_dir.Path());
            strExpected += one.strErr;
        }
    }
    const ts::RunResult r = ts::RunProgram(vecArgs, m_dir.Path());
    // The broken score alone causes this status, since the same scores without it end with 0.
    EXPECT_EQ(r.nStatus, 1);
    EXPECT_EQ(r.strErr, strExpected);
}

// On a terminal the summary counts the saved scores that had notes.
TEST_F(ScoreNotesTest, SummaryOnATerminal) {
    ts::WriteFile(m_dir.File("plain.nwc"), ts::SmallScore());
    const ts::RunResult r = ts::RunProgramOnTerminal(
        {"--notes", "-j", "2", FileName(0), "plain.nwc", FileName(4)}, m_dir.Path());
    EXPECT_EQ(r.nStatus, 0);
    // Two of the three scores have notes, as the small one adds none. The final \r\n is a newline
    // as a terminal passes it on.
    const std::string strEnd = "\r3 saved (2 with notes), 0 failed\r\n";
    // Without this a shorter output would make the subtraction below wrap around, and substr would
    // throw.
    ASSERT_GE(r.strErr.size(), strEnd.size());
    EXPECT_EQ(r.strErr.substr(r.strErr.size() - strEnd.size()), strEnd) << r.strErr;
}

} // namespace
