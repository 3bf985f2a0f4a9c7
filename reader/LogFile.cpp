/*
 * Formats log lines into memory, trying a stack buffer first and a string of the exact size for
 * longer ones; a read that came up short is reported to the stream's messages, not to the log.
 */
#include "reader/LogFile.h"

#include "reader/InputStream.h"
#include "reader/MessageLines.h"

#include <cstdarg>
#include <cstdio>

namespace {
constexpr char kBom[] = "\xEF\xBB\xBF";
} // namespace

CLogFile::CLogFile(bool bKeep) : m_bKeep(bKeep) {
    if (m_bKeep) m_buf.assign(kBom, 3);
}

void CLogFile::Printf(const char* szFormat, ...) {
    if (!m_bKeep) return;
    char szLine[512];
    va_list args;
    va_start(args, szFormat);
    int n = vsnprintf(szLine, sizeof szLine, szFormat, args);
    va_end(args);
    if (n < 0) return;
    // n leaves out the NUL: 511 still fits, 512 is already cut off.
    if (static_cast<size_t>(n) < sizeof szLine) {
        Write(szLine, static_cast<size_t>(n));
        return;
    }
    // Long lines (texts, lyrics) are formatted a second time at their full size.
    std::string strLong(static_cast<size_t>(n) + 1, '\0');
    // The first vsnprintf used the arguments up, so the list is started again.
    va_start(args, szFormat);
    vsnprintf(&strLong[0], strLong.size(), szFormat, args);
    va_end(args);
    Write(strLong.data(), static_cast<size_t>(n));
}

void ReportUnexpectedEnd(CInputStream& in, int64_t nAt) {
    in.Messages().Printf("unexpected end of file, at file offset=%08x\n", Offset(nAt));
}
