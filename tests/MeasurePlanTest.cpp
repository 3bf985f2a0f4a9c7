// The measure plan of small staves: which objects each measure holds, its voices and their times,
// its barlines, the clef and key where its voices start, and where the waiting marks land.

#include "ScoreBuilder.h"
#include "TestSupport.h"
#include "XmlTestHelpers.h"

#include "model/NWCFile.h"
#include "model/Staff.h"
#include "musicxml/Durations.h"
#include "musicxml/MeasurePlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using sb::Note;
using xt::Down;
using xt::Q;
using xt::Up;

constexpr uint8_t kBreathMark = 0;
constexpr uint8_t kFermata = 1;

// The plan of the one staff of a score built by fnAdd.
struct Planned {
    explicit Planned(const std::function<void(sb::Staff&)>& fnAdd, uint8_t btEndingBar = 2,
                     const PitchStart& pitch = {}) {
        sb::Score score(sb::V200);
        sb::Staff& staff = score.AddStaff("Staff").EndingBar(btEndingBar);
        fnAdd(staff);
        loaded = ts::LoadBytes(score.Build());
        EXPECT_EQ(loaded.nStatus, 0) << loaded.strErr;
        const CStaff& st = *loaded.pDoc->vecStaves.at(0);
        plan.Build(st, ComputeDivisions(st), 1, pitch);
    }
    const PlannedMeasure& M(size_t i) const { return plan.Measures().at(i); }

    ts::Loaded loaded;
    MeasurePlan plan;
};

std::string Describe(const BarlineSide& side) {
    static const char* const kStyles[] = {"", "light-heavy", "light-light", "heavy-light", "none"};
    std::string str = kStyles[static_cast<int>(side.style)];
    auto add = [&str](const std::string& strPart) { str += (str.empty() ? "" : " ") + strPart; };
    if (side.fermata != FermataMark::kNone)
        add(side.fermata == FermataMark::kInverted ? "fermata inverted" : "fermata upright");
    if (side.ending != BarEnding::kNone)
        add((side.ending == BarEnding::kStart ? "start " : "stop ") +
            std::to_string(side.btEndingNumbers));
    if (side.repeat != BarRepeat::kNone)
        add(side.repeat == BarRepeat::kForward ? "forward" : "backward");
    if (side.nRepeatTimes >= 0) add("times " + std::to_string(side.nRepeatTimes));
    return str;
}

// "object start-end" for every element of voice 2 of measure i.
std::vector<std::string> Voice2Of(const Planned& p, size_t i) {
    std::vector<std::string> v;
    for (size_t e = p.M(i).nVoice2Begin; e < p.M(i).nVoice2Stop; ++e) {
        const Voice2Element& el = p.plan.Voice2(e);
        v.push_back(std::to_string(el.nObject) + " " + std::to_string(el.nStart) + "-" +
                    std::to_string(el.nEnd));
    }
    return v;
}

std::vector<std::string> Voice1Of(const Planned& p, size_t i) {
    std::vector<std::string> v;
    for (size_t j = p.M(i).nBegin; j < p.M(i).nEnd; ++j)
        v.push_back(std::to_string(p.plan.Object(j).nStart) + "-" +
                    std::to_string(p.plan.Object(j).nEnd));
    return v;
}

// A whole rest alone in a 3/4 bar lasts the bar; beside a note it keeps its value.
TEST(MeasurePlanTest, BarRestsLastTheirBar) {
    const Planned p([](sb::Staff& st) {
        st.Time(3, 2).Rest(Note::Whole()).Bar(0);       // 0 to 2
        st.Rest(Note::Whole()).Note(Note::Quarter(-1)); // 3 and 4
    });
    ASSERT_EQ(p.plan.Measures().size(), 2u);
    EXPECT_EQ(Voice1Of(p, 0), (std::vector<std::string>{"0-0", "0-12"}));
    EXPECT_TRUE(p.plan.Object(1).bBarRest);
    EXPECT_EQ(Voice1Of(p, 1), (std::vector<std::string>{"0-16", "16-20"}));
    EXPECT_FALSE(p.plan.Object(3).bBarRest);
}

// Barlines before the first note open no measure; each barline after one closes it.
TEST(MeasurePlanTest, MeasuresAndTheirObjects) {
    const Planned p([](sb::Staff& st) {
        st.Clef(0).Bar(4).Note(Q(-1)).Note(Q(-1)); // 0 to 3
        st.Bar(0).Ending(1).Note(Q(-1));           // 4 to 6
        st.Bar(5, 3).Bar(0x81).Note(Q(-1));        // 7 to 9
        st.Bar(0); // 10: no notes after it, so the last measure stays open
    });
    ASSERT_EQ(p.plan.Measures().size(), 3u);
    const struct {
        int nNumber;
        size_t nBegin, nEnd, nFirstNote;
        bool bClosed;
        size_t nInner;
    } kMeasures[] = {
        {1, 0, 4, 2, true, 1},
        {2, 5, 7, 6, true, 0},
        {3, 8, 11, 9, false, 2},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const PlannedMeasure& m = p.M(i);
        EXPECT_EQ(m.nNumber, kMeasures[i].nNumber);
        EXPECT_EQ(m.nBegin, kMeasures[i].nBegin);
        EXPECT_EQ(m.nEnd, kMeasures[i].nEnd);
        EXPECT_EQ(m.nFirstNote, kMeasures[i].nFirstNote);
        EXPECT_EQ(m.bClosedByBarline, kMeasures[i].bClosed);
        EXPECT_EQ(m.nInnerStop - m.nInnerBegin, kMeasures[i].nInner);
        EXPECT_FALSE(m.bTwoVoices);
    }
    EXPECT_EQ(Voice1Of(p, 0), (std::vector<std::string>{"0-0", "0-0", "0-4", "4-8"}));
    EXPECT_EQ(p.M(0).nVoice1End, 8);
    EXPECT_EQ(p.plan.Inner(0).nObject, 1u);
    EXPECT_EQ(p.plan.Inner(1).nObject, 8u);
    EXPECT_TRUE(p.plan.Inner(1).bSystemBreak);
    EXPECT_EQ(p.plan.Inner(2).nObject, 10u);
    EXPECT_TRUE(p.plan.Inner(2).left.IsEmpty() && p.plan.Inner(2).right.IsEmpty());
    EXPECT_FALSE(p.M(2).bSystemBreak);
}

// A first ending that a barline of the given style ends: | C5 | 1. C5 | C5 ?? C5
void EndingThrough(sb::Staff& st, uint8_t btStyle) {
    st.Note(Q(-1)).Bar(0).Ending(1).Note(Q(-1)).Bar(0).Note(Q(-1)).Bar(btStyle).Note(Q(-1));
}

// Each side as the barline and the ending objects after it make it.
TEST(MeasurePlanTest, BarlineSides) {
    const struct {
        const char* szName;
        std::function<void(sb::Staff&)> fnAdd;
        uint8_t btEndingBar;
        std::vector<std::string> sides; // left and right of every measure, in order
    } kCases[] = {
        {"a repeat with a first ending, stopped by its close",
         [](sb::Staff& st) {
             st.Note(Q(-1)).Bar(6).Note(Q(-1)).Bar(0).Note(Q(-1)).Ending(1);
             st.Bar(5, 3).Note(Q(-1));
         },
         2,
         {"", "", "heavy-light forward", "", "start 1", "light-heavy stop 1 backward times 3", "",
          ""}},
        {"a second ending stays open to the staff's closing barline",
         [](sb::Staff& st) { st.Note(Q(-1)).Bar(3).Ending(2).Note(Q(-1)).Bar(0).Note(Q(-1)); },
         1,
         {"", "light-heavy", "start 2", "", "", "light-heavy stop 2 backward"}},
        {"a new ending stops the open one where it starts; only the first object counts",
         [](sb::Staff& st) {
             st.Note(Q(-1)).Bar(1).Ending(1).Note(Q(-1)).Bar(0).Ending(2).Ending(4).Note(Q(-1));
         },
         4,
         {"", "light-light", "start 1", "stop 1", "start 2", "none stop 2"}},
        {"after a barline with no note before it, the stop goes to the measure before",
         [](sb::Staff& st) {
             st.Note(Q(-1)).Bar(0).Ending(1).Note(Q(-1)).Bar(0).Bar(0).Ending(2).Note(Q(-1));
         },
         2,
         {"", "", "start 1", "stop 1", "", "stop 2"}},
        // A bar that marks off a section closes the ending of the measure it ends.
        {"a double bar",
         [](sb::Staff& st) { EndingThrough(st, 1); },
         2,
         {"", "", "start 1", "", "", "light-light stop 1", "", ""}},
        {"a section open",
         [](sb::Staff& st) { EndingThrough(st, 2); },
         2,
         {"", "", "start 1", "", "", "stop 1", "heavy-light", ""}},
        {"a section close",
         [](sb::Staff& st) { EndingThrough(st, 3); },
         2,
         {"", "", "start 1", "", "", "light-heavy stop 1", "", ""}},
        {"a local repeat open",
         [](sb::Staff& st) { EndingThrough(st, 4); },
         2,
         {"", "", "start 1", "", "", "stop 1", "heavy-light forward", ""}},
        {"a master repeat open",
         [](sb::Staff& st) { EndingThrough(st, 6); },
         2,
         {"", "", "start 1", "", "", "stop 1", "heavy-light forward", ""}},
        {"a barline style without a name leaves it open",
         [](sb::Staff& st) { EndingThrough(st, 9); },
         2,
         {"", "", "start 1", "", "", "", "", "stop 1"}},
        {"a system break does not change the style",
         [](sb::Staff& st) { EndingThrough(st, 0x81); },
         2,
         {"", "", "start 1", "", "", "light-light stop 1", "", ""}},
        {"a double bar before the first note of its measure closes nothing",
         [](sb::Staff& st) {
             st.Note(Q(-1)).Bar(0).Ending(1).Note(Q(-1)).Bar(0).Bar(1).Note(Q(-1));
         },
         2,
         {"", "", "start 1", "light-light", "", "stop 1"}},
        // After the last note: no sides of their own, the first repeat close's for the closing
        // barline, with the open ending's stop.
        {"barlines after the last note",
         [](sb::Staff& st) { st.Note(Q(-1)).Bar(0).Ending(1).Note(Q(-1)).Bar(1).Bar(5, 3).Bar(7); },
         0,
         {"", "", "start 1", "light-heavy stop 1 backward times 3"}},
        {"an ending before the first barline is never found; a repeat count of 2 writes no times",
         [](sb::Staff& st) { st.Ending(1).Note(Q(-1)).Bar(5, 2).Note(Q(-1)); },
         2,
         {"", "light-heavy backward", "", ""}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szName);
        const Planned p(c.fnAdd, c.btEndingBar);
        std::vector<std::string> sides;
        for (const PlannedMeasure& m : p.plan.Measures()) {
            sides.push_back(Describe(m.left));
            sides.push_back(Describe(m.right));
        }
        EXPECT_EQ(sides, c.sides);
    }
}

// Only a split chord between the first note and the next barline or ending object makes two
// voices. Voice 2 waits for what voice 1 holds alone; its own notes follow one another.
TEST(MeasurePlanTest, VoicesAndTheirTimes) {
    const Planned p([](sb::Staff& st) {
        // 0 to 4: a rest, a lower note, a split chord, an upper note.
        st.Rest(Q(0)).Note(Down(-1)).Chord(Q(0), {Up(-3), Down(1)}).Note(Up(-4)).Bar(0);
        // 5 to 7: single notes both ways, and a split chord after an ending object.
        st.Note(Down(-1)).Note(Up(-2)).Ending(1).Chord(Q(0), {Up(-3), Down(1)}).Bar(0);
        // 10 to 11: a rest chord whose notes are all lower makes two voices, and the lower note
        // after it follows its notes in voice 2.
        st.RestChord(Note::Half(), {Q(-1), Q(-3)}).Note(Q(-1));
    });
    ASSERT_EQ(p.plan.Measures().size(), 3u);

    const PlannedMeasure& m1 = p.M(0);
    EXPECT_TRUE(m1.bTwoVoices);
    EXPECT_EQ(Voice1Of(p, 0), (std::vector<std::string>{"0-4", "4-4", "4-8", "8-12"}));
    EXPECT_EQ(m1.nVoice1End, 12);
    EXPECT_EQ(Voice2Of(p, 0), (std::vector<std::string>{"1 4-8", "2 8-12"}));
    EXPECT_EQ(m1.nVoice2End, 12);
    EXPECT_EQ(p.plan.Object(2).btVoiceMix, 3);

    EXPECT_FALSE(p.M(1).bTwoVoices);
    EXPECT_EQ(Voice1Of(p, 1), (std::vector<std::string>{"0-4", "4-8", "8-8", "8-12"}));
    EXPECT_TRUE(Voice2Of(p, 1).empty());

    const PlannedMeasure& m3 = p.M(2);
    EXPECT_TRUE(m3.bTwoVoices);
    EXPECT_EQ(Voice1Of(p, 2), (std::vector<std::string>{"0-8", "8-8"}));
    EXPECT_EQ(Voice2Of(p, 2), (std::vector<std::string>{"10 0-4", "11 4-8"}));
}

// Voice 2 ends where it is held back to when voice 1's rests outlast its notes.
TEST(MeasurePlanTest, Voice2EndsAfterVoice1Alone) {
    const Planned p([](sb::Staff& st) {
        st.Chord(Q(0), {Up(-3), Down(1)}).Rest(Q(0)).Chord(Q(0), {Up(-1), Up(-2)});
    });
    EXPECT_EQ(Voice2Of(p, 0), (std::vector<std::string>{"0 0-4"}));
    EXPECT_EQ(p.M(0).nVoice1End, 12);
    EXPECT_EQ(p.M(0).nVoice2End, 12);
}

// Where each voice starts: the clef and key carried in, and those met before the first note.
TEST(MeasurePlanTest, PitchWhereVoicesStart) {
    PitchStart in;
    in.nClefShift = 7;
    in.btKeyAlter[1] = -1;
    const Planned p(
        [](sb::Staff& st) {
            st.Note(Q(-1)).Bar(0).Clef(1).Key(0, 0x20).Chord(Q(0), {Up(-3), Down(1)});
            st.Clef(0);
        },
        2, in);
    EXPECT_EQ(p.M(0).voice1Pitch.nClefShift, 7);
    EXPECT_EQ(p.M(0).voice1Pitch.btKeyAlter[1], -1);
    EXPECT_EQ(p.M(1).voice1Pitch.nClefShift, 7);
    EXPECT_EQ(p.M(1).voice2Pitch.nClefShift, 12);
    const int8_t kFSharp[7] = {0, 0, 0, 0, 0, 1, 0};
    EXPECT_TRUE(std::equal(kFSharp, kFSharp + 7, p.M(1).voice2Pitch.btKeyAlter));
}

// A fermata lands on the next element voice 1 writes, else on the next barline; a breath mark on
// the note or chord it follows.
TEST(MeasurePlanTest, WhereMarksLand) {
    const struct {
        const char* szName;
        std::function<void(sb::Staff&)> fnAdd;
        size_t nObject; // where a mark lands; SIZE_MAX: none on an object
        uint8_t btMarks;
        std::string strRight; // the right side of the first measure
    } kCases[] = {
        {"on the next note, upright above the middle line",
         [](sb::Staff& st) { st.TempVar(-8, 0, kFermata).Note(Q(-1)).Note(Q(-1)); }, 1,
         kMarkFermata, ""},
        {"inverted from the middle line down; the later of two counts",
         [](sb::Staff& st) { st.TempVar(-8, 0, kFermata).TempVar(0, 0, kFermata).Rest(Q(0)); }, 2,
         kMarkFermata | kMarkFermataInverted, ""},
        {"past a lower note of a two-voice measure",
         [](sb::Staff& st) {
             st.TempVar(-8, 0, kFermata).Note(Down(-1)).Chord(Q(0), {Up(-3), Down(1)});
         },
         2, kMarkFermata, ""},
        {"past a chord without members",
         [](sb::Staff& st) {
             st.Note(Q(-1)).TempVar(-8, 0, kFermata).Chord(Q(0), std::vector<Note>{}).Note(Q(-1));
         },
         3, kMarkFermata, ""},
        {"on the barline when no note follows",
         [](sb::Staff& st) { st.Note(Q(-1)).TempVar(0, 0, kFermata).Bar(0).Note(Q(-1)); }, SIZE_MAX,
         0, "fermata inverted"},
        {"a breath mark after a note",
         [](sb::Staff& st) { st.Note(Q(-1)).Dynamic(0, 0, 5).TempVar(0, 0, kBreathMark); }, 0,
         kMarkBreath, ""},
        {"a breath mark after a chord",
         [](sb::Staff& st) {
             st.Chord(Q(0), {Q(-1), Q(-3)}).TempVar(0, 0, kBreathMark);
         },
         0, kMarkBreath, ""},
        {"no breath mark after a rest",
         [](sb::Staff& st) { st.Note(Q(-1)).Rest(Q(0)).TempVar(0, 0, kBreathMark); }, SIZE_MAX, 0,
         ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szName);
        const Planned p(c.fnAdd);
        const PlannedMeasure& m = p.M(0);
        for (size_t j = m.nBegin; j < m.nEnd; ++j)
            EXPECT_EQ(p.plan.Object(j).btMarks, j == c.nObject ? c.btMarks : 0) << j;
        EXPECT_EQ(Describe(m.right), c.strRight);
    }
}

} // namespace
