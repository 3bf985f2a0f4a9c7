#include "reader/LogFile.h"

#include <cstdarg>
#include <cstdio>

namespace {
constexpr size_t kFlushAt = 64 * 1024;
constexpr char kBom[] = "\xEF\xBB\xBF";
} // namespace

CLogFile::CLogFile() {
    m_buf.reserve(kFlushAt + 1024);
}

CLogFile::~CLogFile() {
    // A log that was not put in place is removed.
    m_file.Discard();
}

bool CLogFile::Open(const wxString& strPath) {
    m_file.Discard();
    m_buf.clear();
    m_bOpen = m_bDiscard = m_bFile = false;
    if (!m_file.Create(strPath)) return false;
    m_bOpen = m_bFile = true;
    m_buf.assign(kBom, 3);
    return true;
}

bool CLogFile::OpenNull() {
    m_file.Discard();
    m_buf.clear();
    m_bFile = false;
    m_bOpen = m_bDiscard = true;
    return true;
}

bool CLogFile::Finish() {
    if (!m_bOpen) return false;
    Flush();
    m_bOpen = false;
    m_bDiscard = true;
    return !m_bFile || m_file.Finish();
}

bool CLogFile::Close() {
    return Finish() && (!m_bFile || CommitOutputs(m_file, nullptr));
}

void CLogFile::Flush() {
    if (!m_buf.empty() && m_bFile && !m_file.Write(m_buf.data(), m_buf.size())) {
        // Reported once by the file; the rest of the lines need not be formatted.
        m_bDiscard = true;
    }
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

void ReportUnexpectedEnd(int64_t nAt) {
    ErrPrintf("unexpected end of file, at file offset=%08x\n", Offset(nAt));
}
