/*
 * Reads one regular file whole into memory and keeps its modification date as text. Read drops the
 * previous bytes, opens and checks the file, then fills a growing buffer until the end of the file
 * or kMaxInputBytes. The size is set last, so a failed read leaves no bytes and a size of 0.
 */
#include "app/ScoreFile.h"

#include "output/Messages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Closes the descriptor when the read is over, however it ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

std::string LocalDate(time_t t) {
    struct tm tmLocal;
    if (!localtime_r(&t, &tmLocal)) return "1970-01-01";
    char sz[32];
    // tm_year counts from 1900 and tm_mon from 0: 124 and 0 give 2024-01.
    std::snprintf(sz, sizeof sz, "%04d-%02d-%02d", tmLocal.tm_year + 1900, tmLocal.tm_mon + 1,
                  tmLocal.tm_mday);
    return sz;
}

} // namespace

int ScoreFile::Read(const std::string& strPath) {
    Release();
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    const Descriptor file(open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd() < 0) {
        // Saved first, since the calls that build and print the message may change errno.
        const int nErr = errno;
        ErrPrintf("can't open file '%s' %s\n", EscapedName(strPath).c_str(),
                  SystemErrorTextUtf8(nErr).c_str());
        return nErr;
    }
    struct stat st;
    const bool bStat = fstat(file.fd(), &st) == 0;
    if (!bStat || !S_ISREG(st.st_mode)) {
        const int nErr = !bStat ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ErrPrintf("not a regular file\n");
        return nErr;
    }
    // Only the open had to be non-blocking; the reads use the normal mode.
    const int nFlags = fcntl(file.fd(), F_GETFL);
    if (nFlags != -1) fcntl(file.fd(), F_SETFL, nFlags & ~O_NONBLOCK);
    m_strDate = LocalDate(st.st_mtime);

    // The size is a hint: the file may grow or shrink while it is read.
    size_t nCapacity = st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 4096;
    nCapacity = std::min(nCapacity, kMaxInputBytes);
    m_pBytes.reset(new uint8_t[nCapacity]);
    size_t nGot = 0;
    for (;;) {
        // A full buffer must grow or stop here, because a read of 0 bytes would return 0 and pass
        // for the end.
        if (nGot == nCapacity) {
            if (nGot >= kMaxInputBytes) break;
            // The file grew while it was read.
            const size_t nMore = std::min(kMaxInputBytes, 2 * nCapacity);
            std::unique_ptr<uint8_t[]> pMore(new uint8_t[nMore]);
            std::memcpy(pMore.get(), m_pBytes.get(), nGot);
            m_pBytes = std::move(pMore);
            nCapacity = nMore;
        }
        const ssize_t n = read(file.fd(), m_pBytes.get() + nGot, nCapacity - nGot);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int nErr = errno;
            ErrPrintf("can't read file '%s' %s\n", EscapedName(strPath).c_str(),
                      SystemErrorText(nErr).c_str());
            Release();
            return nErr;
        }
        nGot += static_cast<size_t>(n);
    }
    m_nSize = nGot;
    return 0;
}
