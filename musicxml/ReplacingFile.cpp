#include "musicxml/ReplacingFile.h"

#include <wx/filename.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

// Setting the mask is the only portable way to read it, and it affects every thread; so it is
// read once while the program starts, before any thread runs, and afterwards from the kernel's
// status of the process, which reads it without changing it.
mode_t ReadMaskBySetting() {
    const mode_t mask = umask(0077);
    umask(mask);
    return mask;
}
const mode_t g_startMask = ReadMaskBySetting();

mode_t FileModeMask() {
    mode_t mask = g_startMask;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char szLine[256];
        unsigned int nMask;
        while (std::fgets(szLine, sizeof szLine, f)) {
            if (std::sscanf(szLine, "Umask: %o", &nMask) == 1) {
                mask = static_cast<mode_t>(nMask);
                break;
            }
        }
        std::fclose(f);
    }
    return mask;
}

} // namespace

ReplacingFile::~ReplacingFile() {
    Discard();
}

bool ReplacingFile::Open(const wxString& strPath) {
    Discard();
    m_strTemp = wxFileName::CreateTempFileName(strPath, &m_file);
    if (m_strTemp.empty()) return false;
    m_strPath = strPath;
    struct stat st;
    const mode_t mode =
        stat(strPath.fn_str(), &st) == 0 ? st.st_mode & 07777 : 0666 & ~FileModeMask();
    if (fchmod(m_file.fd(), mode) != 0) {
        Discard();
        return false;
    }
    return true;
}

bool ReplacingFile::Write(const void* p, size_t n) {
    return m_file.IsOpened() && m_file.Write(p, n) == n;
}

bool ReplacingFile::Commit() {
    if (!m_file.IsOpened()) return false;
    if (!m_file.Close()) return false;
    if (std::rename(m_strTemp.fn_str(), m_strPath.fn_str()) != 0) return false;
    m_strTemp.clear();
    return true;
}

void ReplacingFile::Discard() {
    if (m_file.IsOpened()) m_file.Close();
    if (!m_strTemp.empty()) {
        std::remove(m_strTemp.fn_str());
        m_strTemp.clear();
    }
}
