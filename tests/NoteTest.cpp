// Single notes and rests: pitch, accidentals in force, durations, ties, slurs, triplets,
// beams, stems, articulations, grace notes, rest positions and lyric syllables.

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
using xt::Q;
using xt::SlurLines;

// Converts and returns the note blocks of the first part.
std::vector<Lines> NotesOf(const sb::Score& score) {
    // The whole path runs for each expectation: the built score is converted, and the XML that
    // comes back is cut into one list of lines per note. The notes of rests come through here as
    // well, since MusicXML writes a rest as a note element.
    return xt::Notes(xt::ConvertValid(score).strXml);
}

// Compares note by note, so that a failure names the index of the note instead of dumping two
// whole parts. The lists must match in length and order.
void ExpectNotes(const std::vector<Lines>& actual, const std::vector<Lines>& expected) {
    // The fatal form matters: the loop indexes expected by actual's size. It leaves this helper
    // only, so a caller's loop goes on with its next case.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "note " << i);
        EXPECT_TRUE(xt::SameLines(actual[i], expected[i]));
    }
}

// Positions count downwards in diatonic steps from the middle line, so a larger number is a lower
// note. Without a clef the middle line is B4, as under clef 0: position 13 is seven steps down to
// B3 and six more to C3.
TEST(NoteTest, PitchUnderEachClef) {
    const struct {
        int16_t nClef; // -1: none
        // The rows reach the lower end of the type. Position -128 is 18 octaves and two steps
        // above the middle line: B4 rises to B22 and then to D23, while under the bass clef D3
        // rises to D21 and then to F21.
        int8_t btPos;
        const char* szStep;
        // The octave number changes between B and C, not at A: position 0 is B4, and one step up
        // at -1 is already C5.
        int nOctave;
    } kCases[] = {
        {-1, 0, "B", 4},
        {-1, -1, "C", 5},
        {-1, 1, "A", 4},
        {-1, 6, "C", 4},
        {-1, -7, "B", 5},
        {-1, -8, "C", 6},
        {-1, 7, "B", 3},
        {-1, 13, "C", 3},
        {-1, 28, "B", 0},
        {-1, 29, "A", 0},
        {-1, -128, "D", 23},
        {0, 0, "B", 4},
        {0, -4, "F", 5},
        {1, 0, "D", 3},
        {1, -12, "B", 4},
        {1, -13, "C", 5},
        {1, 4, "G", 2},
        {1, -2, "F", 3},
        {1, 16, "B", 0},
        {1, 17, "A", 0},
        {1, -128, "F", 21},
        // Alto: the middle line is C4.
        {2, 0, "C", 4},
        {2, 3, "G", 3},
        {2, -4, "G", 4},
        {2, -7, "C", 5},
        {2, 23, "A", 0},
        // Treble an octave lower: B3.
        {3, 0, "B", 3},
        {3, -1, "C", 4},
        {3, 6, "C", 3},
        {3, -8, "C", 5},
        {3, 22, "A", 0},
    };
    for (const auto& k : kCases) {
        // The cast makes the trace print a number; an int8_t would be streamed as a character.
        SCOPED_TRACE(testing::Message() << "clef " << k.nClef << " position " << int(k.btPos));
        xt::OneStaff o;
        // A value of -1 leaves the clef out altogether, which tests the default and not a clef
        // with an odd code.
        if (k.nClef >= 0) o.staff.Clef(k.nClef);
        o.staff.Note(Q(k.btPos));
        ExpectNotes(NotesOf(o.score), {Exp::Pitch(k.szStep, k.nOctave)});
    }
}

// One C5 for each code from 0 to 7. Codes 0 to 4 give an alteration and a sign; 5, 6 and 7 all
// leave the note as it stands, with no accidental element.
TEST(NoteTest, AccidentalCodes) {
    const struct {
        int nCode;
        int nAlter;
        const char* szAccidental;
        // Only code 2 sets this: with no key the C is natural already, so a natural sign changes
        // nothing and counts as a courtesy.
        bool bCourtesy; // C major already gives the natural
    } kCases[] = {
        {0, 1, "sharp", false},      {1, -1, "flat", false},
        {2, 0, "natural", true},     {3, 2, "sharp-sharp", false},
        {4, -2, "flat-flat", false}, {5, 0, "", false},
        {6, 0, "", false},           {7, 0, "", false},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.nCode);
        // Each code needs a score of its own. In a shared bar the accidental of the row before
        // would still be in force and could turn the next one into a courtesy accidental or alter
        // a note without a sign.
        xt::OneStaff o;
        o.staff.Note(Q(-1).Accidental(k.nCode));
        Exp e = Exp::Pitch("C", 5, k.nAlter);
        ExpectNotes(NotesOf(o.score),
                    {k.bCourtesy ? e.Courtesy(k.szAccidental) : e.Acc(k.szAccidental)});
    }
}

// An accidental that gives the alteration already in force, by the key or by an earlier
// accidental of the bar at the same position, is marked as a courtesy one.
TEST(NoteTest, CourtesyAccidentals) {
    // A row pairs a small piece of staff with the notes it must give. The first argument of Key
    // holds the flats and the second the sharps, with the same bit for a letter in both: 0x02 is B
    // and 0x20 is F.
    const struct {
        const char* szName;
        // A function and not a ready staff, because each row mixes keys, barlines and notes in its
        // own order, and that order decides which alteration is in force at each note.
        std::function<void(sb::Staff&)> fnAdd;
        // Acc and Courtesy give the same pitch and differ in how the sign is marked. A row
        // therefore fails if the alteration is right but the sign was wrongly taken as new or as a
        // repeat.
        std::vector<Lines> notes;
    } kCases[] = {
        {"the key's sharp",
         [](sb::Staff& st) { st.Key(0, 0x20).Note(Q(3).Sharp()); },
         {Exp::Pitch("F", 4, 1).Courtesy("sharp")}},
        {"the key's flat",
         [](sb::Staff& st) { st.Key(0x02, 0).Note(Q(0).Flat()); },
         {Exp::Pitch("B", 4, -1).Courtesy("flat")}},
        {"a sharp repeated in the bar",
         [](sb::Staff& st) { st.Note(Q(-1).Sharp()).Note(Q(-1).Sharp()); },
         {Exp::Pitch("C", 5, 1).Acc("sharp"), Exp::Pitch("C", 5, 1).Courtesy("sharp")}},
        {"a double sharp repeated in the bar",
         [](sb::Staff& st) { st.Note(Q(-1).DoubleSharp()).Note(Q(-1).DoubleSharp()); },
         {Exp::Pitch("C", 5, 2).Acc("sharp-sharp"), Exp::Pitch("C", 5, 2).Courtesy("sharp-sharp")}},
        {"a natural against the key, then again",
         [](sb::Staff& st) { st.Key(0, 0x20).Note(Q(3).Natural()).Note(Q(3).Natural()); },
         {Exp::Pitch("F", 4).Acc("natural"), Exp::Pitch("F", 4).Courtesy("natural")}},
        {"after the barline the sharp counts again",
         [](sb::Staff& st) { st.Note(Q(-1).Sharp()).Bar(0).Note(Q(-1).Sharp()); },
         {Exp::Pitch("C", 5, 1).Acc("sharp"), Exp::Pitch("C", 5, 1).Acc("sharp")}},
        {"another octave is another position",
         [](sb::Staff& st) { st.Note(Q(-1).Sharp()).Note(Q(6).Sharp()); },
         {Exp::Pitch("C", 5, 1).Acc("sharp"), Exp::Pitch("C", 4, 1).Acc("sharp")}},
        {"a flat after a sharp changes the alteration",
         [](sb::Staff& st) { st.Note(Q(-1).Sharp()).Note(Q(-1).Flat()); },
         {Exp::Pitch("C", 5, 1).Acc("sharp"), Exp::Pitch("C", 5, -1).Acc("flat")}},
        {"a new key forgets the bar's accidentals",
         [](sb::Staff& st) { st.Note(Q(3).Sharp()).Key(0, 0).Note(Q(3).Sharp()); },
         {Exp::Pitch("F", 4, 1).Acc("sharp"), Exp::Pitch("F", 4, 1).Acc("sharp")}},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.szName);
        // Made inside the loop, so that neither the key nor the accidentals of one row reach the
        // next.
        xt::OneStaff o;
        k.fnAdd(o.staff);
        ExpectNotes(NotesOf(o.score), k.notes);
    }
}

// An accidental holds for its letter in its octave until the next barline.
TEST(NoteTest, AccidentalsHoldPerStaffPosition) {
    // One long bar checks that what is in force is kept per letter and octave: C4, C5 and C6 are
    // separate, and so are G4 and G5. Notes without a sign after each change read the state back.
    xt::OneStaff o;
    o.staff.Note(Q(-1).Sharp()); // C5
    o.staff.Note(Q(-1));
    // Codes 5 and 6 both mean no accidental, so these two notes show that the sharp on C5 reaches
    // neither the C below nor the C above.
    o.staff.Note(Q(6).Accidental(5));  // C4: other octave
    o.staff.Note(Q(-8).Accidental(6)); // C6
    // The flat goes on C4 while C5 is still sharp. The next two notes read both back, +1 for C5
    // and -1 for C4, so neither entry has overwritten the other.
    o.staff.Note(Q(6).Flat());
    o.staff.Note(Q(-1));
    o.staff.Note(Q(6));
    o.staff.Note(Q(2).DoubleSharp()); // G4
    o.staff.Note(Q(2));
    o.staff.Note(Q(-5)); // G5
    // This natural cancels a sharp that is in force, so it is a real accidental and not a courtesy
    // one as it would be in a fresh bar.
    o.staff.Note(Q(-1).Natural());
    o.staff.Note(Q(-1));
    o.staff.Bar(0);
    // These are the three positions altered in the bar before. With no key signature each must
    // come back as a natural, without a sign.
    o.staff.Note(Q(-1)).Note(Q(6)).Note(Q(2));
    ExpectNotes(NotesOf(o.score), {
                                      Exp::Pitch("C", 5, 1).Acc("sharp"),
                                      Exp::Pitch("C", 5, 1),
                                      Exp::Pitch("C", 4),
                                      Exp::Pitch("C", 6),
                                      Exp::Pitch("C", 4, -1).Acc("flat"),
                                      Exp::Pitch("C", 5, 1),
                                      Exp::Pitch("C", 4, -1),
                                      Exp::Pitch("G", 4, 2).Acc("sharp-sharp"),
                                      Exp::Pitch("G", 4, 2),
                                      Exp::Pitch("G", 5),
                                      Exp::Pitch("C", 5).Acc("natural"),
                                      Exp::Pitch("C", 5),
                                      // The barline returns every position to the key.
                                      Exp::Pitch("C", 5),
                                      Exp::Pitch("C", 4),
                                      Exp::Pitch("G", 4),
                                  });
}

// Positions without an accidental follow the key signature, each octave on its own.
TEST(NoteTest, AccidentalsAgainstTheKey) {
    // Two sources of alteration meet here: the key gives F sharp in each octave, and an accidental
    // replaces that in its own octave until the barline.
    xt::OneStaff o;
    o.staff.Key(0, 0x20);             // F sharp
    o.staff.Note(Q(3).Natural());     // F4
    o.staff.Note(Q(3));               // F4
    // The natural on F4 must not hide the key elsewhere: F5 here and F3 in the next note are still
    // sharp.
    o.staff.Note(Q(-4));              // F5
    o.staff.Note(Q(10));              // F3
    // An accidental replaces the key's alteration and is not added to it: F5 becomes -2, not +1 -
    // 2 = -1.
    o.staff.Note(Q(-4).DoubleFlat()); // F5
    o.staff.Note(Q(-4)).Note(Q(3));
    o.staff.Bar(0);
    // F4 was natural and F5 double flat before the barline; both return to +1, the key's value,
    // and not to 0.
    o.staff.Note(Q(3)).Note(Q(-4));
    ExpectNotes(NotesOf(o.score), {
                                      Exp::Pitch("F", 4).Acc("natural"),
                                      Exp::Pitch("F", 4),
                                      Exp::Pitch("F", 5, 1),
                                      Exp::Pitch("F", 3, 1),
                                      Exp::Pitch("F", 5, -2).Acc("flat-flat"),
                                      Exp::Pitch("F", 5, -2),
                                      Exp::Pitch("F", 4),
                                      Exp::Pitch("F", 4, 1),
                                      Exp::Pitch("F", 5, 1),
                                  });
}

// Under the bass clef the positions are other pitches, and accidentals follow the pitches.
TEST(NoteTest, AccidentalsUnderTheBassClef) {
    // The middle line is D3 here, so positions 0, -5 and 2 are D3, B3 and B2. If accidentals were
    // looked up as under the treble clef, the wrong letters would be altered.
    xt::OneStaff o;
    o.staff.Clef(1).Key(0x02, 0);           // B flat
    o.staff.Note(Q(0).Sharp());             // D3
    o.staff.Note(Q(-7)).Note(Q(0));         // D4, D3
    // Takes the key's flat off B3 only. B2 two notes later is still flat.
    o.staff.Note(Q(-5).Natural());          // B3
    o.staff.Note(Q(-5)).Note(Q(2));         // B3, B2
    // The clef changes within the bar. Under the treble clef D3 lies at position 12, seven steps
    // down from B4 to B3 and five more to D3, and it is still sharp although the sharp was written
    // at position 0. B4 is flat by the key, as the natural was on B3.
    o.staff.Clef(0).Note(Q(0)).Note(Q(12)); // B4, D3: a clef does not reset
    ExpectNotes(NotesOf(o.score), {
                                      Exp::Pitch("D", 3, 1).Acc("sharp"),
                                      Exp::Pitch("D", 4),
                                      Exp::Pitch("D", 3, 1),
                                      Exp::Pitch("B", 3).Acc("natural"),
                                      Exp::Pitch("B", 3),
                                      Exp::Pitch("B", 2, -1),
                                      Exp::Pitch("B", 4, -1),
                                      Exp::Pitch("D", 3, 1),
                                  });
}

// Accidentals in force are writer state: a staff that ends without a barline hands them on.
// A staff that ends without a barline leaves no accidental in force for the next one; its key
// goes on.
TEST(NoteTest, AccidentalsEndWithTheirStaff) {
    // The rows describe the first staff, but the notes expected are those of the second, which
    // plays C5 and C4 without any sign.
    const struct {
        const char* szName;
        std::function<void(sb::Staff&)> fnAdd;
        // In the second row the key has C sharp and the first staff ends with a natural on C5.
        // Both notes of the next staff are sharp, which shows the key carried over and the natural
        // dropped.
        std::vector<Lines> notes;
    } kCases[] = {
        {"a sharp",
         [](sb::Staff& st) { st.Note(Q(-1).Sharp()); },
         {Exp::Pitch("C", 5), Exp::Pitch("C", 4)}},
        {"a natural against the key",
         [](sb::Staff& st) { st.Key(0, 0x04).Note(Q(-1).Natural()); },
         {Exp::Pitch("C", 5, 1), Exp::Pitch("C", 4, 1)}},
        {"in a measure after a barline",
         [](sb::Staff& st) { st.Note(Q(0)).Bar(0).Note(Q(-1).Flat()); },
         {Exp::Pitch("C", 5), Exp::Pitch("C", 4)}},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.szName);
        sb::Score s(sb::V200);
        k.fnAdd(s.AddStaff("A"));
        // Two positions, so that an accidental left over on C5 would show as a difference between
        // the two Cs.
        s.AddStaff("B").Note(Q(-1)).Note(Q(6));
        const ts::Conversion c = xt::ConvertValid(s);
        // The notes of part 2 are compared; the first staff is there only to leave its accidentals
        // behind.
        ExpectNotes(xt::Notes(c.strXml, 2), k.notes);
    }
}

// Complete lines of the output without orientation, which is what a tie gives when the note has no
// direction for it.
const std::string kTiedStart = "<tied type=\"start\"/>";
const std::string kTiedStop = "<tied type=\"stop\"/>";

// MusicXML states a tie twice, as a tie element for the sound and as a tied notation for the drawn
// curve, and a note needs both. The expectation comes in by value, so the caller's own is left as
// it was.
Exp TieStart(Exp e) {
    return e.Tie("start").Notation(kTiedStart);
}
// Used also for a note with both tie bits set, since such a note is written as a stop alone.
Exp TieStop(Exp e) {
    return e.Tie("stop").Notation(kTiedStop);
}

// A tie end without an accidental keeps the alteration of the note it is tied to.
TEST(NoteTest, TieEndTakesTheAlterationOfItsStart) {
    // The alteration of a tie end is chosen in this order: an accidental of its own, the
    // alteration of the latest tie start at the same position, and at last what the bar or the key
    // has in force. Each row sets two of these against each other.
    const struct {
        const char* szName;
        std::function<void(sb::Staff&)> fnAdd;
        std::vector<Lines> notes;
    } kCases[] = {
        {"across a barline",
         [](sb::Staff& st) {
             // The barline clears the sharp, so the +1 on the tie end can come only from the tie.
             // The last F4 has no tie and is natural again: the tie alters its own end and does
             // not put the sharp in force for the new bar.
             st.Note(Q(3).Sharp().TieStart()).Bar(0).Note(Q(3).TieEnd()).Note(Q(3));
         },
         {TieStart(Exp::Pitch("F", 4, 1).Acc("sharp")), TieStop(Exp::Pitch("F", 4, 1)),
          Exp::Pitch("F", 4)}},
        {"a start that took its alteration from an earlier accidental",
         [](sb::Staff& st) {
             // The tied note has no sign itself; its -1 comes from the flat before it. The start
             // must therefore remember the alteration it ended up with and not its accidental
             // code. Code 6 on the tie end counts as no accidental.
             st.Note(Q(3).Flat()).Note(Q(3).TieStart()).Bar(0).Note(Q(3).TieEnd().Accidental(6));
         },
         {Exp::Pitch("F", 4, -1).Acc("flat"), TieStart(Exp::Pitch("F", 4, -1)),
          TieStop(Exp::Pitch("F", 4, -1))}},
        {"a natural against the key",
         [](sb::Staff& st) {
             // The remembered alteration here is 0, which must be told apart from having no start
             // at all: with nothing remembered, the key would make the tie end F sharp.
             st.Key(0, 0x20).Note(Q(3).Natural().TieStart()).Bar(0).Note(Q(3).TieEnd());
             // Back to the key: the natural that the tie carried over the barline does not hold
             // for the note after it.
             st.Note(Q(3));
         },
         {TieStart(Exp::Pitch("F", 4).Acc("natural")), TieStop(Exp::Pitch("F", 4)),
          Exp::Pitch("F", 4, 1)}},
        {"another octave is another position",
         [](sb::Staff& st) { st.Note(Q(3).Sharp().TieStart()).Bar(0).Note(Q(-4).TieEnd()); },
         {TieStart(Exp::Pitch("F", 4, 1).Acc("sharp")), TieStop(Exp::Pitch("F", 5))}},
        {"the most recent start counts, however far back",
         [](sb::Staff& st) {
             // The first pair leaves a +1 remembered for F4, which the second start has to
             // replace.
             st.Note(Q(3).Sharp().TieStart()).Bar(0).Note(Q(3).TieEnd());
             // A whole bar without an F lies between start and end. The flat is still found, so
             // the starts are not cleared by a barline as accidentals are.
             st.Note(Q(3).Flat().TieStart()).Bar(0).Note(Q(0)).Bar(0).Note(Q(3).TieEnd());
         },
         {TieStart(Exp::Pitch("F", 4, 1).Acc("sharp")), TieStop(Exp::Pitch("F", 4, 1)),
          TieStart(Exp::Pitch("F", 4, -1).Acc("flat")), Exp::Pitch("B", 4),
          TieStop(Exp::Pitch("F", 4, -1))}},
        {"inside one measure, the start wins over a later accidental",
         [](sb::Staff& st) {
             // At the tie end the bar has F natural in force, from the note between. The tie's
             // sharp is taken all the same, which gives F, F natural, F sharp within one bar.
             st.Note(Q(3).Sharp().TieStart()).Note(Q(3).Natural()).Note(Q(3).TieEnd());
         },
         {TieStart(Exp::Pitch("F", 4, 1).Acc("sharp")), Exp::Pitch("F", 4).Acc("natural"),
          TieStop(Exp::Pitch("F", 4, 1))}},
        // The bar gives no sharp any more: the natural is a courtesy one.
        {"an accidental of its own wins",
         [](sb::Staff& st) {
             // The natural on the tie end beats the +1 of its start. It is compared with what the
             // bar has in force, not with the tie.
             st.Note(Q(3).Sharp().TieStart()).Bar(0).Note(Q(3).TieEnd().Natural());
         },
         {TieStart(Exp::Pitch("F", 4, 1).Acc("sharp")),
          TieStop(Exp::Pitch("F", 4).Courtesy("natural"))}},
        {"without any start it is the alteration in force",
         [](sb::Staff& st) { st.Key(0x20, 0).Note(Q(3).TieEnd()); },
         {TieStop(Exp::Pitch("F", 4, -1))}},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.szName);
        xt::OneStaff o;
        k.fnAdd(o.staff);
        ExpectNotes(NotesOf(o.score), k.notes);
    }
}

// The tie starts are remembered per staff.
TEST(NoteTest, TieStartOfAnotherStaffDoesNotCount) {
    // The staves are converted one after the other, and both use F4. If the starts were kept for
    // the whole score, the second staff would find the sharp of the first.
    sb::Score s(sb::V200);
    // The barline ends the sharp's measure: only the tie could carry it on.
    s.AddStaff("A").Note(Q(3).Sharp().TieStart()).Bar(0).Note(Q(0));
    // A tie end with no start on its own staff is still written as a stop, and takes the
    // alteration in force, here none.
    s.AddStaff("B").Note(Q(3).TieEnd());
    const ts::Conversion c = xt::ConvertValid(s);
    ExpectNotes(xt::Notes(c.strXml, 2), {TieStop(Exp::Pitch("F", 4))});
}

// One row of the duration table: what to put on the staff and what its note element must say. The
// rows are made by the two functions below.
struct Value {
    bool bRest;
    Note n;
    // Counted in the divisions of the row's case, so the same quarter note is 16 in one case and
    // 12 in another.
    int nDuration;
    const char* szType;
    int nDots;
};

// The dots default to 0, so a row names them only where the note has some. Dots are given as
// expected output, not as set on the note: a note with both dot marks is listed with 2.
Value N(const Note& n, int nDuration, const char* szType, int nDots = 0) {
    return {false, n, nDuration, szType, nDots};
}
Value R(const Note& n, int nDuration, const char* szType, int nDots = 0) {
    return {true, n, nDuration, szType, nDots};
}

// Writes the raw duration byte, for codes that no named builder gives, such as values past the
// 64th or with high bits set.
Note Code(uint8_t btDuration) {
    Note n = Note::Quarter();
    n.duration = btDuration;
    return n;
}

// The divisions belong to the whole part, so each case puts all its values on one staff and checks
// them against a single number for a quarter note. Dots add half and then a quarter of the value,
// and a triplet takes two thirds.
TEST(NoteTest, DurationsTypesAndDots) {
    const struct {
        // Units in a quarter note. With 16, a double-dotted quarter is 16 + 8 + 4 = 28 and a
        // double-dotted half 32 + 16 + 8 = 56. With 12, a triplet quarter is 12 * 2 / 3 = 8 and a
        // dotted one 18 * 2 / 3 = 12.
        int nDivisions;
        // The last case feeds raw codes. The low four bits count: 0x12 is a quarter and 0xF1 a
        // half. Each code halves the one before it, so with 32768 for code 2, code 7 is 32768 / 32
        // = 1024 and code 15 is 32768 / 8192 = 4. Codes 7, 9 and 15 have no type name and give
        // "unknown".
        std::vector<Value> values;
    } kCases[] = {
        {16,
         {N(Note::Sixteenth(), 4, "16th"), N(Note::Whole(), 64, "whole"),
          N(Note::Half(), 32, "half"), N(Note::Quarter(), 16, "quarter"),
          N(Note::Eighth(), 8, "eighth"), N(Note::Eighth().Dot(), 12, "eighth", 1),
          N(Note::Quarter().DoubleDot(), 28, "quarter", 2),
          N(Note::Half().DoubleDot(), 56, "half", 2),
          N(Note::Half().DoubleDot().Dot(), 56, "half", 2), R(Note::Half().Dot(), 48, "half", 1),
          R(Note::Quarter().DoubleDot(), 28, "quarter", 2), R(Note::Whole(), 64, "whole"),
          R(Note::Sixteenth(), 4, "16th")}},
        {64,
         {N(Note::SixtyFourth(), 4, "64th"), N(Note::ThirtySecond(), 8, "32nd"),
          N(Note::ThirtySecond().Dot(), 12, "32nd", 1), R(Note::SixtyFourth(), 4, "64th")}},
        {12,
         {N(Note::Quarter(), 12, "quarter"), N(Note::Quarter().Triplet(1), 8, "quarter"),
          N(Note::Eighth().Triplet(2), 4, "eighth"), N(Note::Half().Triplet(3), 16, "half"),
          N(Note::Quarter().Dot().Triplet(2), 12, "quarter", 1),
          R(Note::Quarter().Triplet(1), 8, "quarter")}},
        {6,
         {N(Note::Quarter().Triplet(1), 4, "quarter"),
          N(Note::Quarter().Triplet(3), 4, "quarter")}},
        {32768,
         {N(Code(7), 1024, "unknown"), N(Code(15), 4, "unknown"), N(Code(0x12), 32768, "quarter"),
          R(Code(0xF1), 65536, "half"), R(Code(9), 256, "unknown")}},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.nDivisions);
        // All values of a case share this staff, for the divisions depend on the notes present;
        // split over several scores they would come out differently.
        xt::OneStaff o;
        for (const Value& v : k.values) {
            if (v.bRest)
                o.staff.Rest(v.n);
            else
                o.staff.Note(v.n);
        }
        const ts::Conversion c = xt::ConvertValid(o.score);
        // Checked before the notes, because a duration means nothing without it: 4 units are a
        // 16th in the first case and a 64th in the second.
        EXPECT_TRUE(xt::HasRun(xt::PartLines(c.strXml), xt::Divisions(k.nDivisions)));
        const std::vector<Lines> notes = xt::Notes(c.strXml);
        // Fatal, as the loop below uses one index for both lists.
        ASSERT_EQ(notes.size(), k.values.size());
        for (size_t i = 0; i < notes.size(); ++i) {
            SCOPED_TRACE(i);
            const Value& v = k.values[i];
            // The duration has to follow the pitch or the rest directly. A bare rest element is
            // enough here since the rests of the table have no offset and so no display position.
            EXPECT_TRUE(
                xt::HasRun(notes[i], {v.bRest ? "<rest/>" : "</pitch>",
                                      "<duration>" + std::to_string(v.nDuration) + "</duration>"}));
            EXPECT_TRUE(xt::HasRun(notes[i], {std::string("<type>") + v.szType + "</type>"}));
            // A count and not a search, so that notes without dots are checked for having none and
            // double dots for having exactly two.
            EXPECT_EQ(xt::CountLine(notes[i], "<dot/>"), size_t(v.nDots));
        }
    }
}

// A direction shows only on a start, as the orientation of the tied element. When a note has both
// the end and the start bit, the end wins and no start is written.
TEST(NoteTest, Ties) {
    const struct {
        const char* szName;
        Note n;
        Lines expected;
    } kCases[] = {
        {"start", Q(-1).TieStart(), TieStart(Exp::Pitch("C", 5))},
        {"start over", Q(-1).TieStart().TieDir(false),
         Exp::Pitch("C", 5).Tie("start").Notation("<tied type=\"start\" orientation=\"over\"/>")},
        {"start under", Q(-1).TieStart().TieDir(true),
         Exp::Pitch("C", 5).Tie("start").Notation("<tied type=\"start\" orientation=\"under\"/>")},
        {"tie-under mark without a direction",
         [] {
             // Sets the bit for "under" by hand, without TieDir. The mark alone must not give an
             // orientation.
             Note n = Q(-1).TieStart();
             n.attr7 |= 0x08;
             return n;
         }(),
         TieStart(Exp::Pitch("C", 5))},
        {"stop", Q(-1).TieEnd(), TieStop(Exp::Pitch("C", 5))},
        {"stop with a direction", Q(-1).TieEnd().TieDir(true), TieStop(Exp::Pitch("C", 5))},
        {"both bits", Q(-1).TieEnd().TieStart(), TieStop(Exp::Pitch("C", 5))},
        {"both bits with a direction", Q(-1).TieEnd().TieStart().TieDir(false),
         TieStop(Exp::Pitch("C", 5))},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.szName);
        xt::OneStaff o;
        o.staff.Note(k.n);
        ExpectNotes(NotesOf(o.score), {k.expected});
    }
}

// Slur codes are 1 for start, 2 for stop and 3 for continue. A placement is written on a start
// only. A stop or continue with no slur open before it is still written, with number 1.
TEST(NoteTest, SlurMarksAndPlacement) {
    const struct {
        const char* szName;
        Note n;
        const char* szSlur;
    } kCases[] = {
        {"start", Q(-1).Slur(1), "<slur type=\"start\" number=\"1\"/>"},
        {"start above", Q(-1).Slur(1).SlurDir(false),
         "<slur type=\"start\" number=\"1\" placement=\"above\"/>"},
        {"start below", Q(-1).Slur(1).SlurDir(true),
         "<slur type=\"start\" number=\"1\" placement=\"below\"/>"},
        {"below mark without a direction",
         [] {
             // The same idea as for ties: the bit for "below" is set by hand without SlurDir, and
             // must not give a placement.
             Note n = Q(-1).Slur(1);
             n.attr2 |= 0x40;
             return n;
         }(),
         "<slur type=\"start\" number=\"1\"/>"},
        {"stop has no placement", Q(-1).Slur(2).SlurDir(true),
         "<slur type=\"stop\" number=\"1\"/>"},
        {"continue has no placement", Q(-1).Slur(3).SlurDir(false),
         "<slur type=\"continue\" number=\"1\"/>"},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.szName);
        xt::OneStaff o;
        o.staff.Note(k.n);
        const std::vector<Lines> notes = NotesOf(o.score);
        // Guards the index in the next line; an empty result would otherwise be read out of range.
        ASSERT_EQ(notes.size(), 1u);
        // The run takes in both notations tags and the end of the note, so the slur must be the
        // sole notation and nothing may follow it.
        EXPECT_TRUE(xt::HasRun(notes[0], {"<notations>", k.szSlur, "</notations>", "</note>"}));
    }
}

// Builds the line of a slur without placement, the form that stops, continues and starts without a
// direction all have.
std::string Slur(const char* szType, int nNumber) {
    return std::string("<slur type=\"") + szType + "\" number=\"" + std::to_string(nNumber) +
           "\"/>";
}

// A slur stops with its start's number, across a barline too; numbers run from 1 to 6.
TEST(NoteTest, SlurNumbers) {
    // A new number is taken at each start, and the count goes back to 1 at a barline where no slur
    // is open. The sequence is made so that each of these rules changes at least one expected
    // number.
    xt::OneStaff o;
    sb::Staff& st = o.staff;
    st.Note(Q(-1).Slur(1)).Note(Q(-1).Slur(2));
    // The second slur takes number 2 although the first is closed: closing alone frees no number
    // within the bar. The continue repeats the number of its start.
    st.Note(Q(-1).Slur(1)).Note(Q(-1).Slur(3)).Note(Q(-1).Slur(2));
    // Slur 3 is open at both of these barlines. A reset here would give its stop another number
    // than its start, and the two would no longer be paired.
    st.Note(Q(-1).Slur(1)).Bar(0).Note(Q(-1)).Bar(0);
    // The slur is closed by now, so this barline does reset the count and the next start is number
    // 1.
    st.Note(Q(-1).Slur(2)).Bar(0);
    // Seven slurs in one bar: the first six take the numbers 1 to 6, and the seventh wraps round
    // to 1.
    for (int i = 0; i < 7; ++i) st.Note(Q(-1).Slur(1)).Note(Q(-1).Slur(2));
    // After the seventh slur the next number in the bar would be 2. The barline brings it back to
    // 1, which tells the reset apart from the wrap.
    st.Bar(0).Note(Q(-1).Slur(1)).Note(Q(-1).Slur(2));
    const ts::Conversion c = xt::ConvertValid(o.score);
    EXPECT_TRUE(xt::SameLines(SlurLines(c.strXml), {
                                                       Slur("start", 1),
                                                       Slur("stop", 1),
                                                       Slur("start", 2),
                                                       Slur("continue", 2),
                                                       Slur("stop", 2),
                                                       Slur("start", 3),
                                                       Slur("stop", 3),
                                                       // closed: the barline resets
                                                       Slur("start", 1),
                                                       Slur("stop", 1),
                                                       Slur("start", 2),
                                                       Slur("stop", 2),
                                                       Slur("start", 3),
                                                       Slur("stop", 3),
                                                       Slur("start", 4),
                                                       Slur("stop", 4),
                                                       Slur("start", 5),
                                                       Slur("stop", 5),
                                                       Slur("start", 6),
                                                       Slur("stop", 6),
                                                       Slur("start", 1),
                                                       Slur("stop", 1),
                                                       Slur("start", 1),
                                                       Slur("stop", 1),
                                                   }));
}

// Each staff starts again at slur number 1.
TEST(NoteTest, SlurNumbersPerStaff) {
    // The first staff ends with its second slur still open. Neither that slur nor the count may
    // reach the next staff, which begins with number 1.
    sb::Score s(sb::V200);
    s.AddStaff("A").Note(Q(-1).Slur(1)).Note(Q(-1).Slur(2)).Note(Q(-1).Slur(1));
    s.AddStaff("B").Note(Q(-1).Slur(1)).Note(Q(-1).Slur(2));
    const ts::Conversion c = xt::ConvertValid(s);
    EXPECT_TRUE(xt::SameLines(SlurLines(c.strXml, 1),
                              {Slur("start", 1), Slur("stop", 1), Slur("start", 2)}));
    EXPECT_TRUE(xt::SameLines(SlurLines(c.strXml, 2), {Slur("start", 1), Slur("stop", 1)}));
}

// Marks are placed as for stem up or down: by the stem, or by the position when no stem is given.
TEST(NoteTest, StemsAndPlacements) {
    // Stem codes 1 and 2 are up and down; 0 and 3 both leave the stem to the position. Only notes
    // below the middle line, at positions above 0, then count as stem up; the middle line itself
    // counts as down.
    const struct {
        int nStem;
        int8_t btPos;
        const char* szStep;
        int nOctave;
        const char* szStem; // empty: no stem element
        bool bStemUp;       // how the marks are placed
    } kCases[] = {
        {1, 0, "B", 4, "up", true},
        {1, 3, "F", 4, "up", true},
        {2, 0, "B", 4, "down", false},
        {2, -2, "D", 5, "down", false},
        {2, 3, "F", 4, "down", false},
        // Without a stem of its own: drawn up below the middle line, down on or above it.
        {0, 0, "B", 4, "", false},
        {0, -1, "C", 5, "", false},
        {0, 1, "A", 4, "", true},
        {3, 1, "A", 4, "", true},
        {3, -2, "D", 5, "", false},
        {3, 0, "B", 4, "", false},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(testing::Message() << "stem " << k.nStem << " position " << int(k.btPos));
        xt::OneStaff o;
        // The marks are set in another order than the one expected, staccato before accent. The
        // output order is fixed: accent, staccato, tenuto.
        o.staff.Note(Note::Quarter(k.btPos).Stem(k.nStem).Triplet(1).Staccato().Accent().Tenuto());
        // A tuplet goes on the side of the stem and articulations on the side of the note head, so
        // the two are opposite: with the stem up the tuplet is above and the marks are below.
        const std::string strTuplet = k.bStemUp ? "above" : "below";
        const std::string strArt = k.bStemUp ? "below" : "above";
        ExpectNotes(NotesOf(o.score),
                    {Exp::Pitch(k.szStep, k.nOctave)
                         .TimeMod()
                         .Stem(k.szStem)
                         .Notation("<tuplet type=\"start\" placement=\"" + strTuplet + "\"/>")
                         .Notation("<articulations>")
                         .Notation("<accent placement=\"" + strArt + "\"/>")
                         .Notation("<staccato placement=\"" + strArt + "\"/>")
                         .Notation("<tenuto placement=\"" + strArt + "\"/>")
                         .Notation("</articulations>")});
    }
}

TEST(NoteTest, TripletMarks) {
    // Triplet codes run 1, 2, 3 for first, inner and last note. This differs from slurs and beams,
    // where 2 is the end and 3 the middle.
    xt::OneStaff o;
    o.staff.Note(Q(-1).Triplet(1)).Note(Q(-1).Triplet(2)).Note(Q(-1).Triplet(3));
    // The same on A4, below the middle line. No stem is given in either group, so the position
    // alone moves the tuplet from below to above.
    o.staff.Note(Q(1).Triplet(1)).Note(Q(1).Triplet(2)).Note(Q(1).Triplet(3));
    // Shared bases for the expectations. The builder calls change the object they are made on, so
    // each expectation starts from a copy.
    const Exp c5 = Exp::Pitch("C", 5).TimeMod(), a4 = Exp::Pitch("A", 4).TimeMod();
    // An inner triplet note has notations, with nothing in them.
    ExpectNotes(
        NotesOf(o.score),
        {Exp(c5).Notation("<tuplet type=\"start\" placement=\"below\"/>"), Exp(c5).EmptyNotations(),
         Exp(c5).Notation("<tuplet type=\"stop\" placement=\"below\"/>"),
         Exp(a4).Notation("<tuplet type=\"start\" placement=\"above\"/>"), Exp(a4).EmptyNotations(),
         Exp(a4).Notation("<tuplet type=\"stop\" placement=\"above\"/>")});
}

TEST(NoteTest, Beams) {
    xt::OneStaff o;
    // Beam codes are 1 for begin, 3 for continue, 2 for end and 0 for none, so the middle note has
    // the highest code.
    o.staff.Note(Note::Eighth(-1).Stem(1).Beam(1)).Note(Note::Eighth(-1).Stem(1).Beam(3));
    o.staff.Note(Note::Eighth(-1).Stem(1).Beam(2)).Note(Note::Eighth(-1).Stem(1).Beam(0));
    // A beam does not depend on a stem: these notes have none given, and must have beam elements
    // but no stem element.
    o.staff.Note(Note::Eighth(-1).Beam(1)).Note(Note::Eighth(-1).Beam(2));
    const Exp e = Exp::Pitch("C", 5).Type("eighth");
    ExpectNotes(NotesOf(o.score),
                {Exp(e).Stem("up").Beam("begin"), Exp(e).Stem("up").Beam("continue"),
                 Exp(e).Stem("up").Beam("end"), Exp(e).Stem("up"), Exp(e).Beam("begin"),
                 Exp(e).Beam("end")});
}

// Single marks and pairs, so that each mark is seen to work without the others and no element
// appears for a mark that is not set.
TEST(NoteTest, Articulations) {
    const struct {
        bool bAccent, bStaccato, bTenuto;
        Lines inner;
    } kCases[] = {
        {true, false, false, {"<accent placement=\"above\"/>"}},
        {false, true, false, {"<staccato placement=\"above\"/>"}},
        {false, false, true, {"<tenuto placement=\"above\"/>"}},
        {true, false, true, {"<accent placement=\"above\"/>", "<tenuto placement=\"above\"/>"}},
        {false, true, true, {"<staccato placement=\"above\"/>", "<tenuto placement=\"above\"/>"}},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(xt::Join(k.inner));
        // The stem is down, which puts the articulations above the note; the expected lines rely
        // on it.
        Note n = Note::Quarter(0).Stem(2);
        if (k.bAccent) n.Accent();
        if (k.bStaccato) n.Staccato();
        if (k.bTenuto) n.Tenuto();
        xt::OneStaff o;
        o.staff.Note(n);
        Exp e = Exp::Pitch("B", 4).Stem("down").Notation("<articulations>");
        // The result is not used, since the call adds the line to e itself. The lines go in the
        // order of the row.
        for (const std::string& s : k.inner) e.Notation(s);
        ExpectNotes(NotesOf(o.score), {e.Notation("</articulations>")});
    }
}

// Every mark on one note, children in their order.
TEST(NoteTest, AllMarksOnOneNote) {
    // Compares the complete measure line by line, because MusicXML fixes the order of a note's
    // children. A mark written in the wrong place fails here even if its own test passes.
    xt::OneStaff o;
    o.staff.Lyrics({"la"});
    // The duration follows from the 24 divisions: an eighth is 12, the dot makes it 18, and the
    // triplet takes two thirds, which is 12 again. Position 2 is G4, and the stem down puts the
    // tuplet below and the articulations above.
    o.staff.Note(Note::Eighth(2)
                     .Dot()
                     .Triplet(1)
                     .Stem(2)
                     .Beam(1)
                     .Sharp()
                     .TieStart()
                     .TieDir(true)
                     .Slur(1)
                     .SlurDir(true)
                     .Accent()
                     .Staccato()
                     .Tenuto());
    const ts::Conversion c = xt::ConvertValid(o.score);
    EXPECT_TRUE(xt::SameLines(xt::MeasureLines(c.strXml, 1),
                              {"<measure number=\"1\">",
                               "<attributes>",
                               "<divisions>24</divisions>",
                               "</attributes>",
                               "<note>",
                               "<pitch>",
                               "<step>G</step>",
                               "<alter>1</alter>",
                               "<octave>4</octave>",
                               "</pitch>",
                               "<duration>12</duration>",
                               "<tie type=\"start\"/>",
                               "<type>eighth</type>",
                               "<dot/>",
                               "<accidental>sharp</accidental>",
                               "<time-modification>",
                               "<actual-notes>3</actual-notes>",
                               "<normal-notes>2</normal-notes>",
                               "</time-modification>",
                               "<stem>down</stem>",
                               "<beam number=\"1\">begin</beam>",
                               "<notations>",
                               "<tied type=\"start\" orientation=\"under\"/>",
                               "<slur type=\"start\" number=\"1\" placement=\"below\"/>",
                               "<tuplet type=\"start\" placement=\"below\"/>",
                               "<articulations>",
                               "<accent placement=\"above\"/>",
                               "<staccato placement=\"above\"/>",
                               "<tenuto placement=\"above\"/>",
                               "</articulations>",
                               "</notations>",
                               "<lyric number=\"1\">",
                               "<syllabic>single</syllabic>",
                               "<text>la</text>",
                               "</lyric>",
                               "</note>",
                               "</measure>"}));
}

// A grace note leads with <grace/>, has no duration, and takes no syllable.
TEST(NoteTest, GraceNotes) {
    // Grace notes carry pitch, type, accidentals, ties, beams and slurs like other notes. Two of
    // them stand between the quarters and one before the first, so a syllable taken by any of them
    // would shift the text.
    xt::OneStaff o;
    o.staff.Lyrics({"one", "two"});
    o.staff.Note(Note::Eighth(-1).Grace());
    o.staff.Note(Note::Quarter(-1));
    o.staff.Note(Note::Sixteenth(3).Grace().Sharp().TieStart().Stem(1).Beam(1).Slur(1));
    // The sharp is not repeated on this note but still alters it, and the slur keeps the number of
    // its start: grace notes take part in both as normal notes do.
    o.staff.Note(Note::Sixteenth(3).Grace().TieEnd().Stem(1).Beam(2).Slur(2));
    o.staff.Note(Note::Quarter(-1));
    ExpectNotes(NotesOf(o.score), {Exp::Pitch("C", 5).Grace().Type("eighth"),
                                   Exp::Pitch("C", 5).Dur(16).Lyric(1, "single", "one"),
                                   Exp::Pitch("F", 4, 1)
                                       .Grace()
                                       .Tie("start")
                                       .Type("16th")
                                       .Acc("sharp")
                                       .Stem("up")
                                       .Beam("begin")
                                       .Notation(kTiedStart)
                                       .Notation(Slur("start", 1)),
                                   Exp::Pitch("F", 4, 1)
                                       .Grace()
                                       .Tie("stop")
                                       .Type("16th")
                                       .Stem("up")
                                       .Beam("end")
                                       .Notation(kTiedStop)
                                       .Notation(Slur("stop", 1)),
                                   Exp::Pitch("C", 5).Dur(16).Lyric(1, "single", "two")});
}

// A rest's offset uses the scale of note positions, larger meaning lower, and depends on the clef
// in the same way: offset 4 is E4 without a clef and E3 under clef 3. Offset 0 gives a plain rest
// without a display position under each clef tried.
TEST(NoteTest, RestDisplayPositions) {
    const struct {
        uint16_t nVersion;
        int16_t nClef; // -1: none
        // Wider than a note's position, so larger values can occur: -300 is 42 octaves and six
        // steps up, from B4 to B46 and on to A47.
        int16_t nOffset;
        Lines expected;
    } kCases[] = {
        {sb::V200, -1, 0, Exp::Rest()},
        {sb::V200, -1, -2, Exp::RestAt("D", 5)},
        {sb::V200, -1, 4, Exp::RestAt("E", 4)},
        {sb::V200, -1, -6, Exp::RestAt("A", 5)},
        {sb::V200, -1, 29, Exp::RestAt("A", 0)},
        {sb::V200, -1, -300, Exp::RestAt("A", 47)},
        {sb::V200, 1, 0, Exp::Rest()},
        {sb::V200, 1, 2, Exp::RestAt("B", 2)},
        {sb::V200, 1, -12, Exp::RestAt("B", 4)},
        {sb::V200, 1, 17, Exp::RestAt("A", 0)},
        // The clef offset moves rests as it moves notes.
        {sb::V200, 2, 0, Exp::Rest()},
        {sb::V200, 2, -2, Exp::RestAt("E", 4)},
        {sb::V200, 3, -2, Exp::RestAt("D", 4)},
        {sb::V200, 3, 4, Exp::RestAt("E", 3)},
        {sb::V130, 2, 3, Exp::RestAt("G", 3)},
        {sb::V155, -1, -2, Exp::RestAt("D", 5)},
        // Up to 1.50 the offset is the fifth byte, unsigned.
        {sb::V150, -1, 2, Exp::RestAt("G", 4)},
        {sb::V130, 1, 3, Exp::RestAt("A", 2)},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(testing::Message()
                     << k.nVersion << " clef " << k.nClef << " offset " << k.nOffset);
        sb::Score s(k.nVersion);
        sb::Staff& st = s.AddStaff().EndingBar(2);
        if (k.nClef >= 0) st.Clef(k.nClef);
        // Sets the offset for the newer versions. The next line puts the same number where the
        // older ones keep it, so one row format serves both.
        Note r = Note::Quarter().Offset(k.nOffset);
        if (k.nVersion <= sb::V150) r.attr5 = static_cast<uint8_t>(k.nOffset);
        st.Rest(r);
        ExpectNotes(NotesOf(s), {k.expected});
    }
}

// A rest writes none of the note marks, and never takes a syllable. (Its triplet bits are its
// own: RestTripletTest.)
TEST(NoteTest, RestsIgnoreNoteMarks) {
    // The lyric line has two syllables for one note. If either rest took a syllable, the note
    // would not get "a".
    xt::OneStaff o;
    o.staff.Lyrics({"a", "b"});
    Note r = Note::Quarter();
    // Fills the attribute bytes with bits that a note would read as marks. The expected rest has
    // none of them, and no display position either.
    r.attr2 = 0xF3;
    r.attr4 = 0x3A;
    r.attr5 = 0xE7;
    r.attr7 = 0x00;
    // With 8 divisions the quarter rest is 8 and the double-dotted half 16 + 8 + 4 = 28. Length
    // and dots are still read from a rest; only the marks are left out.
    o.staff.Rest(r).Rest(Note::Half().DoubleDot()).Note(Q(-1));
    ExpectNotes(NotesOf(o.score), {Exp::Rest().Dur(8), Exp::Rest().Dur(28).Type("half").Dots(2),
                                   Exp::Pitch("C", 5).Dur(8).Lyric(1, "single", "a")});
}

// Builds a staff of n plain notes with one lyric line per given list, and returns the
// lyric lines of each note.
std::vector<Lines> LyricsOfNotes(const std::vector<std::vector<std::string>>& lines,
                                 size_t nNotes) {
    xt::OneStaff o;
    for (const auto& l : lines) o.staff.Lyrics(l);
    // The notes must stay this plain: no slur or tie, which could make a note skip its syllable or
    // add an extender.
    for (size_t i = 0; i < nNotes; ++i) o.staff.Note(Q(-1));
    std::vector<Lines> result;
    for (const Lines& note : NotesOf(o.score)) {
        auto it = std::find(note.begin(), note.end(), std::string("<type>quarter</type>"));
        // Lyrics are the last children of a note, and a plain quarter has nothing between its type
        // and them. The slice from after the type to before the closing tag is therefore just the
        // lyrics, and is empty for a note without any.
        result.emplace_back(it == note.end() ? note.end() : it + 1, note.end() - 1);
    }
    return result;
}

// The text goes in as it must stand in the XML, so callers pass it already escaped, as in
// "a&amp;b".
Lines Lyric(int nNumber, const std::string& strSyllabic, const std::string& strText) {
    return {"<lyric number=\"" + std::to_string(nNumber) + "\">",
            "<syllabic>" + strSyllabic + "</syllabic>", "<text>" + strText + "</text>", "</lyric>"};
}
// The same, sung on over the notes after it.
Lines Extended(int nNumber, const std::string& strSyllabic, const std::string& strText) {
    // The extend element comes after the text, inside the same lyric.
    return {"<lyric number=\"" + std::to_string(nNumber) + "\">",
            "<syllabic>" + strSyllabic + "</syllabic>", "<text>" + strText + "</text>", "<extend/>",
            "</lyric>"};
}

// A leading hyphen joins a syllable to the one before it. Its place in the word therefore needs
// its own hyphen and that of the next syllable: "Hel", "-lo" are begin and end, and "-ma" before
// "-zing" is a middle.
TEST(NoteTest, Syllables) {
    const struct {
        const char* szName;
        // White space is trimmed before the hyphen is looked for, so "\t-b\t" ends a word. One
        // hyphen is taken off: "--x" keeps "-x". A blank syllable still uses up a note, with empty
        // text. One literal is split in two because the b would otherwise be read as a digit of
        // the hex escape.
        std::vector<std::vector<std::string>> lines;
        // One entry per note, which also sets how many notes are made. An empty entry stands for a
        // note past the last syllable. With several lines, each note takes the syllable of the
        // same index from every line, and a line that has run out simply adds nothing.
        std::vector<Lines> lyrics;
    } kCases[] = {
        {"hyphens",
         {{"Hel", "-lo", "a", "-ma", "-zing", "word", "--x", "-"}},
         {Lyric(1, "begin", "Hel"),
          Lyric(1, "end", "lo"),
          Lyric(1, "begin", "a"),
          Lyric(1, "middle", "ma"),
          Lyric(1, "end", "zing"),
          Lyric(1, "begin", "word"),
          Lyric(1, "middle", "-x"),
          Lyric(1, "end", ""),
          {}}},
        {"white space",
         {{" a ", "\t-b\t", "  ", "c\r\n"}},
         {Lyric(1, "begin", "a"), Lyric(1, "end", "b"), Lyric(1, "single", ""),
          Lyric(1, "single", "c")}},
        {"escapes",
         {{"a&b", "<c>", "\"d'"}},
         {Lyric(1, "single", "a&amp;b"), Lyric(1, "single", "&lt;c&gt;"),
          Lyric(1, "single", "\"d'")}},
        {"characters XML does not allow are dropped",
         {{"x\x01y", "\x02z\x1E",
           "a\x08\x0E\x1F"
           "b",
           "\x7F"}},
         {Lyric(1, "single", "xy"), Lyric(1, "single", "z"), Lyric(1, "single", "ab"),
          Lyric(1, "single", "\x7F")}},
        {"several lines share the counter",
         {{"a", "b", "c"}, {"x", "-y"}, {"1"}},
         {Cat({Lyric(1, "single", "a"), Lyric(2, "begin", "x"), Lyric(3, "single", "1")}),
          Cat({Lyric(1, "single", "b"), Lyric(2, "end", "y")}),
          Lyric(1, "single", "c"),
          {}}},
        {"a short first line",
         {{"a"}, {"x", "y", "z"}},
         {Cat({Lyric(1, "single", "a"), Lyric(2, "single", "x")}), Lyric(2, "single", "y"),
          Lyric(2, "single", "z")}},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.szName);
        const std::vector<Lines> actual = LyricsOfNotes(k.lines, k.lyrics.size());
        ASSERT_EQ(actual.size(), k.lyrics.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(xt::SameLines(actual[i], k.lyrics[i]));
        }
    }
}

// An empty lyric line keeps its number: the next line is still number 2.
TEST(NoteTest, EmptyLyricLine) {
    xt::OneStaff o;
    sb::LyricLine empty;
    // Zero size makes the line empty while it still stands first among the lyric lines, so the
    // syllables of the second line are written with number 2.
    empty.size = 0;
    o.staff.Lyrics(empty).Lyrics({"a", "b"});
    o.staff.Note(Q(-1)).Note(Q(-1));
    ExpectNotes(NotesOf(o.score), {Exp::Pitch("C", 5).Lyric(2, "single", "a"),
                                   Exp::Pitch("C", 5).Lyric(2, "single", "b")});
}

// Notes that continue something take no syllable; the next note does.
TEST(NoteTest, NotesThatSkipTheSyllable) {
    // Each note that must be skipped stands before a later syllable, so one wrongly taken syllable
    // would shift all the texts after it.
    xt::OneStaff o;
    o.staff.Lyrics({"a", "b", "c", "d", "e"});
    o.staff.Note(Q(-1).Slur(1));             // a
    o.staff.Note(Q(-1).Slur(3));             // continues the slur
    o.staff.Note(Q(-1).Slur(2));             // ends it
    o.staff.Note(Q(-1).TieStart());          // b
    o.staff.Note(Q(-1).TieEnd());            // ends the tie
    o.staff.Note(Q(-1).TieEnd().TieStart()); // a tie end as well
    o.staff.Rest(Note::Quarter());           // rests never
    o.staff.Note(Note::Eighth(-1).Grace());  // grace notes never
    o.staff.Bar(0).Note(Q(-1));              // c, across the barline
    // The chord gives two notes, one for each member in the list; its first argument adds none.
    o.staff.Chord(Q(0), {Q(-1), Q(-3)});     // d on the first chord note only
    o.staff.Note(Q(-1));                     // e
    const std::vector<Lines> notes = NotesOf(o.score);
    // The notes counted are three of the slur, three of the ties, the rest, the grace note, c, two
    // of the chord and e.
    ASSERT_EQ(notes.size(), 12u);
    const char* const kTexts[] = {"a",     nullptr, nullptr, "b", nullptr, nullptr,
                                  nullptr, nullptr, "c",     "d", nullptr, "e"};
    // The slur and the ties make melismas of a and b.
    for (size_t i = 0; i < notes.size(); ++i) {
        SCOPED_TRACE(i);
        // Notes 0 and 3 are held over the notes that follow, so their lyrics have an extender. The
        // closing note tag in the run makes sure that nothing comes after the lyric.
        if (kTexts[i])
            EXPECT_TRUE(
                xt::HasRun(notes[i], Cat({i == 0 || i == 3 ? Extended(1, "single", kTexts[i])
                                                           : Lyric(1, "single", kTexts[i]),
                                          {"</note>"}})));
        else
            EXPECT_EQ(xt::CountLine(notes[i], "<lyric number=\"1\">"), 0u);
    }
}

// A syllable that ends its word and is sung on over the slurred or tied notes after it draws an
// extender line; a word that goes on has its hyphen there instead.
TEST(NoteTest, Melismas) {
    // An extender needs two things: the syllable ends its word, and the next note that counts
    // continues the slur or tie without a syllable of its own. The rows remove one of these at a
    // time.
    const struct {
        const char* szName;
        std::vector<std::vector<std::string>> lines;
        std::function<void(sb::Staff&)> fnAdd;
        // Verses of one note are joined into one entry. In the row with three verses, "Hal" goes
        // on to "-le" and has no extender, "sing" is a whole word and has one, and the blank
        // syllable has none.
        std::vector<Lines> lyrics; // of the notes that have any
    } kCases[] = {
        {"a slur",
         {{"Love", "-ly", "day"}},
         [](sb::Staff& st) {
             // "Love" is sung on one note. "-ly" starts the slur and is held over the next two
             // notes, which take no syllable, so "day" comes on the last note.
             st.Note(Q(-1)).Note(Q(-1).Slur(1)).Note(Q(-2).Slur(3)).Note(Q(-3).Slur(2));
             st.Note(Q(-1));
         },
         {Lyric(1, "begin", "Love"), Extended(1, "end", "ly"), Lyric(1, "single", "day")}},
        {"a tie over the barline",
         {{"a", "b"}},
         [](sb::Staff& st) { st.Note(Q(-1).TieStart()).Bar(0).Note(Q(-1).TieEnd()).Note(Q(-2)); },
         {Extended(1, "single", "a"), Lyric(1, "single", "b")}},
        {"a slur into the next bar",
         {{"a", "b"}},
         [](sb::Staff& st) { st.Note(Q(-1).Slur(1)).Bar(0).Note(Q(-2).Slur(2)).Note(Q(-3)); },
         {Extended(1, "single", "a"), Lyric(1, "single", "b")}},
        {"each verse by its own word: a hyphen, an ending word, an empty syllable",
         {{"Hal", "-le"}, {"sing", "on"}, {"  ", "x"}},
         [](sb::Staff& st) { st.Note(Q(-1).Slur(1)).Note(Q(-2).Slur(2)).Note(Q(-3)); },
         {Cat({Lyric(1, "begin", "Hal"), Extended(2, "single", "sing"), Lyric(3, "single", "")}),
          Cat({Lyric(1, "end", "le"), Lyric(2, "single", "on"), Lyric(3, "single", "x")})}},
        {"a chord slurred on",
         {{"a", "b"}},
         [](sb::Staff& st) {
             // The slur is marked on one member of each chord, and that is enough for the second
             // chord to take no syllable.
             st.Chord(Q(0), {Q(-1).Slur(1), Q(-3)}).Chord(Q(0), {Q(-2).Slur(2), Q(-4)});
             st.Note(Q(-1));
         },
         {Extended(1, "single", "a"), Lyric(1, "single", "b")}},
        {"a grace note between does not break it",
         {{"a", "b"}},
         [](sb::Staff& st) {
             // The grace note takes no syllable and is passed over when the next note is looked
             // at, so the slur still reaches from the first note to the third.
             st.Note(Q(-1).Slur(1)).Note(Note::Eighth(-2).Grace()).Note(Q(-3).Slur(2));
             st.Note(Q(-1));
         },
         {Extended(1, "single", "a"), Lyric(1, "single", "b")}},
        {"a slur that starts on a note but is followed by a rest is no melisma",
         {{"a", "b"}},
         [](sb::Staff& st) {
             // The rest breaks the hold, so "a" has no extender. The note that ends the slur takes
             // no syllable all the same, and "b" goes to the note after it.
             st.Note(Q(-1).Slur(1)).Rest(Note::Quarter()).Note(Q(-2).Slur(2)).Note(Q(-1));
         },
         {Lyric(1, "single", "a"), Lyric(1, "single", "b")}},
        {"notes that each take a syllable",
         {{"a", "b"}},
         [](sb::Staff& st) { st.Note(Q(-1).Slur(1)).Note(Q(-2)); },
         {Lyric(1, "single", "a"), Lyric(1, "single", "b")}},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.szName);
        xt::OneStaff o;
        for (const auto& line : k.lines) o.staff.Lyrics(line);
        k.fnAdd(o.staff);
        const ts::Conversion c = xt::ConvertValid(o.score);
        std::vector<Lines> lyrics;
        for (const Lines& note : xt::Notes(c.strXml)) {
            // Finds the first lyric of the note, of verse 1 or else of verse 2. From there to the
            // closing tag all its verses are taken together.
            auto it = std::find(note.begin(), note.end(), std::string("<lyric number=\"1\">"));
            if (it == note.end())
                it = std::find(note.begin(), note.end(), std::string("<lyric number=\"2\">"));
            // Notes without a lyric are left out, so the expected lists name only the notes that
            // have text. A syllable on a wrong note still shows if it changes the number or order
            // of the entries.
            if (it != note.end()) lyrics.emplace_back(it, note.end() - 1);
        }
        ASSERT_EQ(lyrics.size(), k.lyrics.size());
        for (size_t i = 0; i < lyrics.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(xt::SameLines(lyrics[i], k.lyrics[i]));
        }
    }
}

// The syllable counter runs across barlines and starts again on each staff.
TEST(NoteTest, SyllablesPerStaff) {
    // The second staff has a single syllable. It would be missed if the counter went on from 2
    // after the first staff. The third has no lyric line and must not get text from the staves
    // before it.
    sb::Score s(sb::V200);
    s.AddStaff("A").Lyrics({"a", "b"}).Note(Q(-1)).Bar(0).Note(Q(-1));
    s.AddStaff("B").Lyrics({"c"}).Note(Q(-1));
    s.AddStaff("C").Note(Q(-1));
    const ts::Conversion c = xt::ConvertValid(s);
    ExpectNotes(xt::Notes(c.strXml, 1), {Exp::Pitch("C", 5).Lyric(1, "single", "a"),
                                         Exp::Pitch("C", 5).Lyric(1, "single", "b")});
    ExpectNotes(xt::Notes(c.strXml, 2), {Exp::Pitch("C", 5).Lyric(1, "single", "c")});
    ExpectNotes(xt::Notes(c.strXml, 3), {Exp::Pitch("C", 5)});
}

// Positions below the step-letter table still give a valid file.
TEST(NoteTest, PositionsBeyondTheLetterTable) {
    // Both versions are run because they read a rest's offset from different fields, which the
    // loop over the offsets fills together.
    for (uint16_t nVersion : {sb::V130, sb::V200}) {
        SCOPED_TRACE(nVersion);
        sb::Score s(nVersion);
        sb::Staff& st = s.AddStaff().EndingBar(2);
        // Under the treble clef position 29 is A0, so the list starts one step below that and goes
        // up to 127, the largest value of the type. The resulting pitches are not compared; what
        // counts is a valid file with each note in it.
        const int8_t kPositions[] = {30, 31, 34, 35, 36, 41, 42, 43, 100, 127};
        size_t nNotes = 0;
        for (int nClef : {0, 1}) {
            st.Clef(static_cast<int16_t>(nClef));
            for (int8_t nPos : kPositions) {
                // Each position goes through the paths that look up a letter or an accidental: a
                // plain note, a sharp that starts a tie, its end, a code without a sign, and a
                // chord with a flat. That makes four single notes and two chord notes, hence 6.
                st.Note(Q(nPos));
                st.Note(Q(nPos).Sharp().TieStart());
                st.Note(Q(nPos).TieEnd());
                st.Note(Q(nPos).Accidental(5));
                st.Chord(Q(nPos), {Q(nPos).Flat(), Q(nPos).Stem(2)});
                nNotes += 6;
            }
            st.Bar(0);
            for (int16_t nOffset : {30, 36, 100, 1000, 32767}) {
                Note r = Note::Quarter().Offset(nOffset);
                // The older version sees only the low byte of the offset: 30, 36 and 100 stay as
                // they are, 1000 becomes 232 and 32767 becomes 255.
                r.attr5 = static_cast<uint8_t>(nOffset);
                st.Rest(r);
                ++nNotes;
            }
            Note r = Note::Quarter();
            // As an unsigned byte this is 254, far below the staff, and not -2.
            r.attr5 = 0xFE;
            st.Rest(r);
            ++nNotes;
            st.Bar(0);
        }
        // Goes back to a normal position after all the extreme ones, to show that the accidentals
        // in force are still kept correctly.
        st.Clef(0).Note(Q(-1).Sharp()).Note(Q(-1));
        nNotes += 2;
        const ts::Conversion c = xt::ConvertValid(s);
        const std::vector<Lines> notes = xt::Notes(c.strXml);
        // Each clef gives 10 * 6 notes, five rests from the loop and one more, which is 66; twice
        // that and the two last notes make 134.
        EXPECT_EQ(notes.size(), nNotes);
        // Fatal, since back() must not be called on an empty list.
        ASSERT_FALSE(notes.empty());
        // The last C5 has no sign of its own: its +1 comes from the sharp just before it.
        EXPECT_TRUE(xt::SameLines(notes.back(), Exp::Pitch("C", 5, 1)));
    }
}

} // namespace
