/*
 * Reads copy from the window m_pBuf, m_nPos, m_nEnd, and seeks replace it: Seek refuses negative
 * positions and leaves the rest to MoveTo.
 */
#include "reader/InputStream.h"

#include <algorithm>

long CInputStream::Read(void* pBuf, size_t n) {
    const size_t nTake = std::min(n, m_nEnd - m_nPos);
    if (nTake > 0) std::memcpy(pBuf, m_pBuf + m_nPos, nTake);
    m_nPos += nTake;
    return static_cast<long>(nTake);
}

bool CInputStream::Seek(int64_t nPos) {
    if (nPos < 0) return false;
    MoveTo(static_cast<uint64_t>(nPos));
    return true;
}

void CInputStream::MoveTo(uint64_t nPos) {
    if (nPos <= m_nSize) {
        m_pBuf = m_pData;
        m_nEnd = m_nSize;
        m_nWindowStart = 0;
        m_nPos = static_cast<size_t>(nPos);
    } else {
        // An empty window based at nPos: with 10 bytes and nPos 25, reads return 0 and Tell()
        // gives 25.
        m_pBuf = m_pData + m_nSize;
        m_nEnd = m_nPos = 0;
        m_nWindowStart = static_cast<int64_t>(nPos);
    }
}
