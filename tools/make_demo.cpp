// Writes the bundled demo score: a short two-staff song (melody with lyrics over a bass line with
// chords and a two-voice measure), compressed, in the 2.01 format.
// Usage: make_demo OUTPUT.nwc

#include "ScoreBuilder.h"

#include <cstdio>
#include <exception>

using sb::Note;

namespace {

// Treble staff positions: 0 is B4, each step up is -1.
constexpr int8_t G4 = 2, A4 = 1, B4 = 0, C5 = -1, D5 = -2, E5 = -3, Fs4 = 3;
// Bass staff positions: 0 is D3.
constexpr int8_t G2 = 4, A2 = 3, B2 = 2, C3 = 1, D3 = 0, E3 = -1, G3 = -3;

void Melody(sb::Staff& s) {
    s.Patch(0).Channel(0).Lyrics({"Sing", "a", "song", "of", "morn", "-ing", "light,", "all", "the",
                                  "hills", "are", "wak", "-ing", "bright."});
    s.Clef(0).Key(0, 0x20).Time(4, 2).Tempo(-10, 0, 96, 2).Text(-9, "Moderato");
    s.Dynamic(8, 0, 4);
    // 1
    s.Note(Note::Quarter(G4))
        .Note(Note::Quarter(A4))
        .Note(Note::Quarter(B4))
        .Note(Note::Quarter(G4));
    s.Bar();
    // 2: a slur over the first two notes
    s.Note(Note::Quarter(B4).Slur(1)).Note(Note::Quarter(C5).Slur(2)).Note(Note::Half(D5));
    s.Bar(6); // master repeat open
    // 3: beamed eighths
    s.Note(Note::Eighth(D5).Beam(1)).Note(Note::Eighth(E5).Beam(2));
    s.Note(Note::Eighth(D5).Beam(1)).Note(Note::Eighth(C5).Beam(2));
    s.Note(Note::Quarter(B4)).Note(Note::Quarter(G4).Staccato());
    s.Bar();
    s.Ending(0x01);
    // 4: first ending, tied over into a rest
    s.Note(Note::Half(A4).TieStart()).Note(Note::Quarter(A4).TieEnd()).Rest(Note::Quarter());
    s.Bar(7); // master repeat close
    s.Ending(0x02);
    // 5: second ending
    s.Note(Note::Quarter(Fs4).Accent()).Note(Note::Quarter(A4)).Note(Note::Half(G4).Tenuto());
}

void Bass(sb::Staff& s) {
    s.Patch(32).Channel(1);
    s.Clef(1).Key(0, 0x20).Time(4, 2);
    // 1: a bass note and a chord
    s.Note(Note::Half(G2)).Chord(Note::Half(D3), {Note::Half(B2).Stem(2), Note::Half(D3).Stem(2)});
    s.Bar();
    // 2: two voices: the chords' stems point both ways
    s.Chord(Note::Half(G3), {Note::Half(G3).Stem(1), Note::Half(G2).Stem(2)});
    s.Chord(Note::Quarter(E3), {Note::Quarter(E3).Stem(1), Note::Quarter(C3).Stem(2)});
    s.Chord(Note::Quarter(C3), {Note::Quarter(C3).Stem(1), Note::Quarter(A2).Stem(2)});
    s.Bar(6);
    // 3
    s.Note(Note::Half(G2)).Note(Note::Half(D3));
    s.Bar();
    s.Ending(0x01);
    // 4
    s.Note(Note::Half(A2)).Chord(Note::Half(D3), {Note::Half(A2).Stem(2), Note::Half(D3).Stem(2)});
    s.Bar(7);
    s.Ending(0x02);
    // 5
    s.Note(Note::Half(D3)).Note(Note::Half(G2));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo OUTPUT.nwc\n");
        return 2;
    }
    try {
        sb::Score score(sb::V201);
        score.Title("Morning Song").Author("staveport demo").Copyright("Public domain");
        Melody(score.AddStaff("Voice"));
        Bass(score.AddStaff("Bass"));
        sb::WriteFile(argv[1], sb::Compress(score.Build()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_demo: %s\n", e.what());
        return 1;
    }
    return 0;
}
