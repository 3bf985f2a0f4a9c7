#include "app/ScoreFile.h"

#include "output/Messages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace {

// Closes the descriptor when the read is over, however it ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) close(m_fd);
    }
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
    std::snprintf(sz, sizeof sz, "%04d-%02d-%02d", tmLocal.tm_year + 1900, tmLocal.tm_mon + 1,
                  tmLocal.tm_mday);
    return sz;
}

} // namespace

int ScoreFile::Read(const std::string& strPath) {
    m_vecBytes.clear();
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    const Descriptor file(open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd() < 0) {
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
    const int nFlags = fcntl(file.fd(), F_GETFL);
    if (nFlags != -1) fcntl(file.fd(), F_SETFL, nFlags & ~O_NONBLOCK);
    m_strDate = LocalDate(st.st_mtime);

    // The size is a hint: the file may grow or shrink while it is read.
    size_t nSize = st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    if (nSize > kMaxInputBytes) nSize = kMaxInputBytes;
    m_vecBytes.resize(nSize + 1);
    size_t nGot = 0;
    for (;;) {
        if (nGot == m_vecBytes.size()) {
            if (nGot >= kMaxInputBytes) break;
            m_vecBytes.resize(std::min(kMaxInputBytes, 2 * nGot + 4096));
        }
        const ssize_t n = read(file.fd(), m_vecBytes.data() + nGot, m_vecBytes.size() - nGot);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int nErr = errno;
            ErrPrintf("can't read file '%s' %s\n", EscapedName(strPath).c_str(),
                      SystemErrorText(nErr).c_str());
            m_vecBytes.clear();
            return nErr;
        }
        nGot += static_cast<size_t>(n);
    }
    m_vecBytes.resize(nGot);
    return 0;
}
