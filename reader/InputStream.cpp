/*
 * Serves byte reads from one 64 KiB buffer over an open file. Open or Attach supplies the
 * descriptor and empties the buffer; the Slow methods take over from the inline reads when too few
 * bytes are left, and Fill replaces a used-up buffer. The file's own offset stays at the end of
 * the buffered bytes, so a refill continues from there, while the logical position is m_nBufStart
 * plus m_nPos.
 */
#include "reader/InputStream.h"

#include "output/Messages.h"
#include "reader/CharsetDecoder.h"

#include <wx/log.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {
constexpr size_t kBufferSize = 64 * 1024;
}

CInputStream::CInputStream() : CInputStream(CCharsetDecoder::SystemDefault()) {}

CInputStream::CInputStream(const CCharsetDecoder& decoder)
    : m_pDecoder(&decoder), m_pBuf(new uint8_t[kBufferSize]) {}

CInputStream::~CInputStream() {
    Close();
}

bool CInputStream::Open(const wxString& strPath) {
    Close();
    m_nPos = m_nEnd = 0;
    m_nBufStart = 0;
    m_bError = false;
    m_nError = 0;
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    const int fd = open(strPath.fn_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        m_nError = errno;
        wxLogSysError(m_nError, "can't open file '%s'", wxString::FromUTF8(EscapedName(strPath)));
        return false;
    }
    struct stat st;
    const bool bStat = fstat(fd, &st) == 0;
    if (!bStat || !S_ISREG(st.st_mode)) {
        // Taken before close() and the message, either of which may change errno.
        m_nError = !bStat ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        ErrPrintf("not a regular file\n");
        return false;
    }
    const int nFlags = fcntl(fd, F_GETFL);
    if (nFlags != -1) fcntl(fd, F_SETFL, nFlags & ~O_NONBLOCK);
    m_file.Attach(fd);
    return true;
}

void CInputStream::Attach(int fd) {
    Close();
    m_file.Attach(fd);
    m_nPos = m_nEnd = 0;
    m_nBufStart = 0;
    m_bError = false;
    m_file.Seek(0);
}

void CInputStream::Close() {
    if (m_file.IsOpened()) m_file.Close();
}

long CInputStream::Fill() {
    // Must come before m_nEnd is cleared: the next buffer starts where this one ended, so 65536
    // bytes held from offset 0 put it at 65536. Callers refill only a used-up buffer, so Tell()
    // does not move, even when the read then fails.
    m_nBufStart += static_cast<int64_t>(m_nEnd);
    m_nPos = m_nEnd = 0;
    if (!m_file.IsOpened()) return -1;
    ssize_t n = m_file.Read(m_pBuf.get(), kBufferSize);
    if (n == wxInvalidOffset) {
        m_bError = true;
        return -1;
    }
    m_nEnd = static_cast<size_t>(n);
    return static_cast<long>(n);
}

bool CInputStream::ReadByteSlow(uint8_t& bt) {
    if (Fill() <= 0) return false;
    bt = m_pBuf[m_nPos++];
    return true;
}

long CInputStream::Read(void* pBuf, size_t n) {
    auto* pOut = static_cast<uint8_t*>(pBuf);
    size_t nDone = 0;
    while (nDone < n) {
        if (m_nPos == m_nEnd) {
            long nGot = Fill();
            // Bytes already copied take precedence over the error; -1 is returned only when
            // nothing was delivered.
            if (nGot < 0) return nDone ? static_cast<long>(nDone) : -1;
            if (nGot == 0) break;
        }
        size_t nTake = std::min(n - nDone, m_nEnd - m_nPos);
        std::memcpy(pOut + nDone, m_pBuf.get() + m_nPos, nTake);
        m_nPos += nTake;
        nDone += nTake;
    }
    return static_cast<long>(nDone);
}

bool CInputStream::ReadBytesSlow(void* pBuf, size_t n) {
    // Near the end of the buffer: read aside, so that a short read leaves the target as it was.
    std::vector<uint8_t> vecTmp(n);
    // A failure still consumes the bytes that did arrive; only the target is spared.
    if (Read(vecTmp.data(), n) != static_cast<long>(n)) return false;
    std::memcpy(pBuf, vecTmp.data(), n);
    return true;
}

// Across the end of the buffer.
bool CInputStream::ReadU16Slow(uint16_t& v) {
    uint8_t b[2];
    if (!ReadBytes(b, 2)) return false;
    v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool CInputStream::Seek(int64_t nPos) {
    if (nPos < 0) return false;
    // A seek inside the buffered window costs nothing.
    if (nPos >= m_nBufStart && nPos <= m_nBufStart + static_cast<int64_t>(m_nEnd)) {
        // The end of the window counts as inside: m_nPos then equals m_nEnd, and the next read
        // refills from the file's current offset.
        m_nPos = static_cast<size_t>(nPos - m_nBufStart);
        return true;
    }
    if (!m_file.IsOpened() || m_file.Seek(nPos) == wxInvalidOffset) return false;
    // Changed only after the file has moved, so a failed seek keeps the buffer and the position.
    m_nBufStart = nPos;
    m_nPos = m_nEnd = 0;
    return true;
}

bool CInputStream::SeekCur(int64_t nDelta) {
    return Seek(Tell() + nDelta);
}

int64_t CInputStream::Length() {
    if (!m_file.IsOpened()) return 0;
    wxFileOffset n = m_file.Length();
    return n == wxInvalidOffset ? 0 : static_cast<int64_t>(n);
}
