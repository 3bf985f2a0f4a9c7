#include "DemoScore.h"

namespace demo {
namespace {

using sb::Note;

// Treble staff positions: 0 is B4, each step up is -1.
constexpr int8_t D4 = 5, E4 = 4, F4 = 3, G4 = 2, A4 = 1, B4 = 0, C5 = -1, D5 = -2, E5 = -3, F5 = -4;
// Bass staff positions: 0 is D3.
constexpr int8_t D2 = 7, G2 = 4, A2 = 3, B2 = 2, C3 = 1, D3 = 0, E3 = -1, F3 = -2, G3 = -3;

// Syllables go to the notes in order; a note that ends a tie or stops a slur takes none, and
// a syllable beginning with "-" continues the word before it.
void Voice(sb::Staff& s) {
    s.Patch(52).Channel(0);
    s.Lyrics({"Sing", "a",       "song",  "of",   "morn", "-ing",  "light,", "the",
              "sun",  "is",      "high,", "all",  "the",  "birds", "are",    "sing",
              "-ing", "through", "the",   "day,", "then", "all",   "the",    "day."});
    s.Clef(0).Key(0, 0x20).Time(4, 2).Tempo(-10, 0, 96, 2, "Moderato");
    s.Dynamic(8, 0, 3).Perform(8, 0, 4); // mp, dolce
    // 1
    s.Note(Note::Quarter(G4)).Note(Note::Quarter(A4)).Note(Note::Quarter(B4));
    s.Note(Note::Quarter(G4));
    s.Bar();
    // 2: cresc., a breath before the new key
    s.Note(Note::Quarter(B4)).DynVar(8, 0, 0).Note(Note::Quarter(C5)).Note(Note::Half(D5));
    s.TempVar(-8, 0, 0);
    s.Bar(1); // double bar before the new key
    // 3: D major, forte, a triplet that starts with a rest
    s.Key(0, 0x24).Dynamic(8, 0, 5);
    s.Rest(Note::Eighth().Triplet(1));
    s.Note(Note::Eighth(B4).Triplet(2).Beam(1));
    s.Note(Note::Eighth(C5).Triplet(3).Beam(2));
    s.Note(Note::Quarter(D5)).Note(Note::Half(E5));
    s.Bar();
    // 4: where the piece ends after the da capo
    s.Note(Note::Quarter(F5)).Note(Note::Quarter(E5)).Note(Note::Quarter(D5));
    s.TempVar(-8, 0, 1).Note(Note::Quarter(C5)).FlowDir(-8, 0, 2); // a fermata, Fine
    s.Bar(0x86);                                                   // repeat open on a new system
    // 5: beamed eighths, the first pair under a slur, and a text
    s.Text(-9, "lightly");
    s.Note(Note::Eighth(D5).Beam(1).Slur(1)).Note(Note::Eighth(E5).Beam(2).Slur(2));
    s.Note(Note::Eighth(D5).Beam(1)).Note(Note::Eighth(C5).Beam(2));
    s.Note(Note::Quarter(B4)).Note(Note::Quarter(A4).Staccato());
    s.Bar();
    // 6: first ending, a half tied into a quarter
    s.Ending(0x01);
    s.Note(Note::Half(A4).TieStart()).Note(Note::Quarter(A4).TieEnd()).Rest(Note::Quarter());
    s.Bar(7); // repeat close
    // 7: second ending, open up to the closing barline of the staff; rit., then da capo
    s.Ending(0x02).TempVar(-8, 0, 5);
    s.Note(Note::Quarter(F4).Accent()).Note(Note::Quarter(E4)).Note(Note::Half(D4).Tenuto());
    s.FlowDir(-8, 0, 6); // D.C. al Fine
    s.Bar(3);            // a final barline of the score's own, before the staff's closing one
}

// Chord notes carry their stem direction: stems left to the default would make every chord
// that spans the middle line a two-voice chord.
void Piano(sb::Staff& s) {
    s.Patch(0).Channel(1);
    s.Clef(1).Key(0, 0x20).Time(4, 2).Dynamic(8, 0, 3);
    // 1: a bass note and a chord
    s.Note(Note::Half(G2)).Chord(Note::Half(B2), {Note::Half(B2).Stem(2), Note::Half(D3).Stem(2)});
    s.Bar();
    // 2: two voices: the chords' stems point both ways
    s.Chord(Note::Half(G3), {Note::Half(G3).Stem(1), Note::Half(G2).Stem(2)});
    s.Chord(Note::Quarter(E3), {Note::Quarter(E3).Stem(1), Note::Quarter(C3).Stem(2)});
    s.Chord(Note::Quarter(F3), {Note::Quarter(F3).Stem(1), Note::Quarter(D3).Stem(2)});
    s.Bar(1);
    // 3
    s.Key(0, 0x24).Dynamic(8, 0, 5);
    s.Chord(Note::Whole(D2),
            {Note::Whole(D2).Stem(2), Note::Whole(A2).Stem(2), Note::Whole(F3).Stem(2)});
    s.Bar();
    // 4
    s.Note(Note::Half(D3)).Note(Note::Half(A2));
    s.Bar(0x86); // the new system starts in every part
    // 5
    s.Note(Note::Half(G2))
        .Chord(Note::Half(A2),
               {Note::Half(A2).Stem(2), Note::Half(C3).Stem(2), Note::Half(E3).Stem(2)});
    s.Bar();
    // 6
    s.Ending(0x01);
    s.Note(Note::Half(A2))
        .Chord(Note::Half(A2),
               {Note::Half(A2).Stem(2), Note::Half(C3).Stem(2), Note::Half(G3).Stem(2)});
    s.Bar(7);
    // 7
    s.Ending(0x02);
    s.Note(Note::Half(G2))
        .Chord(Note::Half(D2),
               {Note::Half(D2).Stem(2), Note::Half(A2).Stem(2), Note::Half(F3).Stem(2)});
    s.Bar(3);
}

} // namespace

sb::Score MorningSong() {
    sb::Score score(sb::V201);
    score.Title("Morning Song").Author("staveport demo").Copyright("Public domain");
    Voice(score.AddStaff("Voice"));
    Piano(score.AddStaff("Piano"));
    return score;
}

} // namespace demo
