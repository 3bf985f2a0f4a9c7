/*
 * Turns clef and key objects into a pitch offset and a table of alterations by pitch position.
 * SetKey and StartVoice both end in ResetAlterations, which drops the accidentals in force;
 * SetClef leaves them standing.
 */
#include "musicxml/PitchState.h"

#include "model/Objects.h"
#include "musicxml/ClefForms.h"

#include <cstring>

int16_t ClefShiftOf(const CClefObj& clef, int16_t nCurrent) {
    const int16_t nShift = ClefFormOf(clef.nClef).nShift;
    return nShift >= 0 ? nShift : nCurrent;
}

void GetKeyAlterations(const CKeySigObj& key, int8_t (&btKeyAlter)[7]) {
    const uint8_t btSet = key.btSharp != 0 ? key.btSharp : key.btFlat;
    const int8_t btSign = key.btSharp != 0 ? 1 : -1;
    // Bit k stands for letter k: a btSharp of 0x20 sets only btKeyAlter[5], F, to 1.
    for (int k = 0; k < 7; ++k) btKeyAlter[k] = (btSet >> k) & 1 ? btSign : 0;
}

void PitchState::ResetAlterations() {
    // Checked here rather than where the key is set, so that no change of btKeyAlter is missed.
    if (std::memcmp(btPatternKey, btKeyAlter, sizeof btKeyAlter) != 0) {
        // Index 0 is position -128, letter 3 (D); C, B and A follow, then G again.
        int k = LetterIndex(kMinPitchPos);
        for (int i = 0; i < kPitchPositions; ++i) {
            btKeyPattern[i] = btKeyAlter[k];
            // One position down is one letter down.
            k = k == 0 ? 6 : k - 1;
        }
        // Must be recorded with the rebuilt pattern, so that later resets under the same key only
        // copy it.
        std::memcpy(btPatternKey, btKeyAlter, sizeof btKeyAlter);
    }
    std::memcpy(btAlter, btKeyPattern, sizeof btAlter);
}

void PitchState::SetClef(const CClefObj& clef) {
    nClefShift = ClefShiftOf(clef, nClefShift);
}

void PitchState::SetKey(const CKeySigObj& key) {
    GetKeyAlterations(key, btKeyAlter);
    ResetAlterations();
}

PitchStart PitchState::Start() const {
    PitchStart start;
    start.nClefShift = nClefShift;
    std::memcpy(start.btKeyAlter, btKeyAlter, sizeof btKeyAlter);
    return start;
}

void PitchState::StartVoice(const PitchStart& start) {
    nClefShift = start.nClefShift;
    std::memcpy(btKeyAlter, start.btKeyAlter, sizeof btKeyAlter);
    ResetAlterations();
}
