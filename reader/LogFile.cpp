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
    return Finish() && (!m_bFile || m_file.Commit());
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

std::string Utf8(const wxString& str) {
    const wxScopedCharBuffer buf = str.utf8_str();
    return std::string(buf.data(), buf.length());
}

std::string EscapedName(const wxString& str) {
    // Bytes of a name that is not valid UTF-8 come as private-use characters (the library's
    // file-name converter keeps them so); they are shown as the bytes they stand for.
    constexpr wxUint32 kFirstByte = 0x100080, kLastByte = 0x1000FF;
    std::string strOut;
    wxString strRun;
    for (const wxUniChar c : str) {
        const wxUint32 n = c.GetValue();
        if (n < kFirstByte || n > kLastByte) {
            strRun += c;
            continue;
        }
        strOut += EscapedName(Utf8(strRun));
        strRun.clear();
        char sz[8];
        std::snprintf(sz, sizeof sz, "\\x%02x", static_cast<unsigned>(n - 0x100000));
        strOut += sz;
    }
    return strOut + EscapedName(Utf8(strRun));
}

std::string EscapedName(const std::string& strUtf8) {
    std::string strOut;
    strOut.reserve(strUtf8.size());
    for (size_t i = 0; i < strUtf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(strUtf8[i]);
        // C0 and C1 controls and DEL: terminals act on them.
        unsigned nControl = c < 0x20 || c == 0x7F ? c : 0x100;
        if (c == 0xC2 && i + 1 < strUtf8.size()) {
            const auto c2 = static_cast<unsigned char>(strUtf8[i + 1]);
            if (c2 >= 0x80 && c2 < 0xA0) {
                nControl = c2;
                ++i;
            }
        }
        if (nControl == 0x100) {
            strOut += static_cast<char>(c);
        } else if (nControl == '\n') {
            strOut += "\\n";
        } else if (nControl == '\t') {
            strOut += "\\t";
        } else if (nControl == '\r') {
            strOut += "\\r";
        } else {
            char sz[8];
            std::snprintf(sz, sizeof sz, "\\x%02x", nControl);
            strOut += sz;
        }
    }
    return strOut;
}

std::string SystemErrorText(int nErr) {
    char szBuf[256];
    // The GNU form: returns a text of the library's own or one written into szBuf; either way
    // no buffer shared with other threads.
    const char* szText = strerror_r(nErr, szBuf, sizeof szBuf);
    return "(error " + std::to_string(nErr) + ": " + szText + ")";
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

void ReportUnexpectedEnd(int64_t nAt) {
    ErrPrintf("unexpected end of file, at file offset=%08x\n", Offset(nAt));
}

void SetErrBuffer(std::string* pBuf) {
    t_pErrBuffer = pBuf;
}
