#pragma once
// Where a staff's lyrics stand: every note that takes a syllable takes the one at the cursor from
// each line that has it, and moves the cursor on. A cursor without lines gives no syllables.

#include "model/SyllableLine.h"

#include <cstddef>
#include <vector>

using SyllableLines = std::vector<CSyllableLine>;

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
