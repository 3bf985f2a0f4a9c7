#include "musicxml/PitchState.h"

#include <cstring>

void PitchState::ResetAlterations() {
    // Checked here rather than where the key is set, so that no change of btKeyAlter is missed.
    if (std::memcmp(btPatternKey, btKeyAlter, sizeof btKeyAlter) != 0) {
        int k = LetterIndex(kMinPitchPos);
        for (int i = 0; i < kPitchPositions; ++i) {
            btKeyPattern[i] = btKeyAlter[k];
            // One position down is one letter down.
            k = k == 0 ? 6 : k - 1;
        }
        std::memcpy(btPatternKey, btKeyAlter, sizeof btKeyAlter);
    }
    std::memcpy(btAlter, btKeyPattern, sizeof btAlter);
}
