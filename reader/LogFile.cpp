#include "reader/LogFile.h"

#include <cstdarg>
#include <cstdio>

namespace {
constexpr size_t kFlushAt = 64 * 1024;
constexpr char kBom[] = "\xEF\xBB\xBF";
thread_local std::string* t_pErrBuffer = nullptr;
} // namespace

CLogFile::CLogFile() {
    m_buf.reserve(kFlushAt + 1024);
}

CLogFile::~CLogFile() {
    Close();
}

bool CLogFile::Open(const wxString& strPath) {
    Close();
    if (!m_file.Create(strPath, true, wxS_IRUSR | wxS_IWUSR | wxS_IRGRP | wxS_IROTH)) return false;
    m_bOpen = true;
    m_bDiscard = false;
    m_buf.assign(kBom, 3);
    return true;
}

bool CLogFile::OpenNull() {
    Close();
    if (!m_file.Open("/dev/null", wxFile::write)) return false;
    m_bOpen = true;
    m_bDiscard = true;
    return true;
}

void CLogFile::Close() {
    if (!m_bOpen) return;
    Flush();
    m_file.Close();
    m_bOpen = false;
    m_bDiscard = true;
}

void CLogFile::Flush() {
    if (!m_buf.empty() && m_file.IsOpened()) m_file.Write(m_buf.data(), m_buf.size());
    m_buf.clear();
}

void CLogFile::Write(const char* p, size_t n) {
    if (m_bDiscard) return;
    m_buf.append(p, n);
    if (m_buf.size() >= kFlushAt) Flush();
}

void CLogFile::Printf(const char* szFormat, ...) {
    if (m_bDiscard) return;
    char szLine[512];
    va_list args;
    va_start(args, szFormat);
    int n = vsnprintf(szLine, sizeof szLine, szFormat, args);
    va_end(args);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof szLine) {
        Write(szLine, static_cast<size_t>(n));
        return;
    }
    // Long lines (texts, lyrics) are formatted a second time at their full size.
    std::string strLong(static_cast<size_t>(n) + 1, '\0');
    va_start(args, szFormat);
    vsnprintf(&strLong[0], strLong.size(), szFormat, args);
    va_end(args);
    Write(strLong.data(), static_cast<size_t>(n));
}

std::string Utf8(const wxString& str) {
    const wxScopedCharBuffer buf = str.utf8_str();
    return std::string(buf.data(), buf.length());
}

void ErrPrintf(const char* szFormat, ...) {
    va_list args;
    va_start(args, szFormat);
    if (!t_pErrBuffer) {
        vfprintf(stderr, szFormat, args);
        va_end(args);
        return;
    }
    va_list argsAgain;
    va_copy(argsAgain, args);
    const int n = vsnprintf(nullptr, 0, szFormat, args);
    va_end(args);
    if (n > 0) {
        const size_t nOld = t_pErrBuffer->size();
        t_pErrBuffer->resize(nOld + static_cast<size_t>(n) + 1);
        vsnprintf(&(*t_pErrBuffer)[nOld], static_cast<size_t>(n) + 1, szFormat, argsAgain);
        t_pErrBuffer->resize(nOld + static_cast<size_t>(n));
    }
    va_end(argsAgain);
}

void SetErrBuffer(std::string* pBuf) {
    t_pErrBuffer = pBuf;
}
