#pragma once
// What the writer carries from one staff into the next: the clef's offset of the pitch positions
// and the alterations of the key and of the accidentals in force, until the staff's own clef and
// key objects change them.

#include <array>
#include <cstdint>

class CClefObj;
class CKeySigObj;

// Pitch positions a note can take: btPos (-128..127) plus a clef shift of 0 to 12.
constexpr int kMinPitchPos = -128;
constexpr int kPitchPositions = 256 + 12;

// Step letter of a pitch position, 0 = A to 6 = G; the letters cycle on below the table too.
constexpr int LetterIndex(int s) {
    return ((29 - s) % 7 + 7) % 7;
}

// Octave of a pitch position, truncated toward zero.
constexpr int OctaveOf(int s) {
    return (34 - s) / 7;
}

// The letter and octave of a pitch position a note can take (index s - kMinPitchPos), worked
// out once: every note asks for them.
struct PitchPlace {
    int8_t nLetter;
    int8_t nOctave;
};
constexpr std::array<PitchPlace, kPitchPositions> MakePitchPlaces() {
    std::array<PitchPlace, kPitchPositions> a{};
    for (int i = 0; i < kPitchPositions; ++i)
        a[i] = {static_cast<int8_t>(LetterIndex(kMinPitchPos + i)),
                static_cast<int8_t>(OctaveOf(kMinPitchPos + i))};
    return a;
}
inline constexpr std::array<PitchPlace, kPitchPositions> kPitchPlaces = MakePitchPlaces();

// The clef offset of a clef object; unknown clefs keep nCurrent.
int16_t ClefShiftOf(const CClefObj& clef, int16_t nCurrent);
// The alteration of a key signature for each step letter; with sharps present the flats are
// ignored.
void GetKeyAlterations(const CKeySigObj& key, int8_t (&btKeyAlter)[7]);

// The clef offset and key in force at one point of a staff, where a voice of a measure starts.
struct PitchStart {
    int16_t nClefShift = 0;
    int8_t btKeyAlter[7] = {};
};

class PitchState {
public:
    // Every pitch position back to the alteration of the key.
    void ResetAlterations();
    void SetClef(const CClefObj& clef);
    // The key's alterations, in force from here on in the measure: accidentals met earlier in it
    // are forgotten.
    void SetKey(const CKeySigObj& key);
    PitchStart Start() const;
    // A voice starts under the clef and key given, with no accidental of its own yet.
    void StartVoice(const PitchStart& start);

    int16_t nClefShift = 0;
    // Alteration in force for each pitch position s = btPos + nClefShift (index
    // s - kMinPitchPos): an accidental holds for its letter in its own octave only.
    int8_t btAlter[kPitchPositions] = {};
    // Alteration of the key signature for each step letter, 0 = A to 6 = G.
    int8_t btKeyAlter[7] = {};

private:
    // btAlter as ResetAlterations leaves it, built for the key in btPatternKey: keys change
    // rarely, resets happen at every barline.
    int8_t btKeyPattern[kPitchPositions] = {};
    int8_t btPatternKey[7] = {};
};
