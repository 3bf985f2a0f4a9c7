#pragma once
// Where a staff's lyrics stand: every note that takes a syllable takes the one at the cursor from
// each line that has it, and moves the cursor on. A cursor without lines gives no syllables.

#include "model/NoteBits.h"
#include "model/Objects.h"
#include "model/SyllableLine.h"

#include <cstddef>
#include <vector>

using SyllableLines = std::vector<CSyllableLine>;

// Notes inside a slur, tie ends and grace notes leave the syllable to the next note.
inline bool TakesSyllable(const CNoteObj& note) {
    const int nSlur = SlurCode(note);
    return nSlur != 2 && nSlur != 3 && !IsTieEnd(note) && !IsGrace(note);
}

class LyricCursor {
public:
    LyricCursor() = default;
    explicit LyricCursor(const SyllableLines& lines) : m_pLines(&lines) {}

    bool HasLines() const { return m_pLines && !m_pLines->empty(); }
    const SyllableLines& Lines() const { return *m_pLines; }
    size_t Index() const { return m_nIndex; }
    void Next() { ++m_nIndex; }

private:
    const SyllableLines* m_pLines = nullptr;
    size_t m_nIndex = 0;
};
