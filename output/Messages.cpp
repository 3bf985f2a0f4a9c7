/*
 * Turns system error codes into text and sends formatted messages to standard error or appends
 * them to a string. One pointer per thread decides which, so a buffer set on one thread catches
 * nothing from another. The caller owns the buffer.
 */
#include "output/Messages.h"

#include <iconv.h>
#include <langinfo.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
thread_local std::string* t_pErrBuffer = nullptr;
} // namespace

std::string SystemErrorText(int nErr) {
    char szBuf[256];
    // The GNU form: returns a text of the library's own or one written into szBuf; either way
    // no buffer shared with other threads.
    const char* szText = strerror_r(nErr, szBuf, sizeof szBuf);
    return "(error " + std::to_string(nErr) + ": " + szText + ")";
}

std::string SystemErrorTextUtf8(int nErr) {
    const std::string str = SystemErrorText(nErr);
    const iconv_t cd = iconv_open("UTF-8", nl_langinfo(CODESET));
    // An unknown character set, like a failed conversion below, gives the text back unconverted.
    if (cd == reinterpret_cast<iconv_t>(-1)) return str;
    std::string strOut(str.size() * 4, '\0');
    char* pIn = const_cast<char*>(str.data()); // only read
    size_t nIn = str.size();
    char* pOut = &strOut[0];
    size_t nOut = strOut.size();
    const bool bOk = iconv(cd, &pIn, &nIn, &pOut, &nOut) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (!bOk) return str;
    // nOut now holds the unused room: 30 bytes in reserve 120, and 88 left over means 32 written.
    strOut.resize(strOut.size() - nOut);
    return strOut;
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
    // Measuring uses up args, so the writing pass needs its own copy.
    va_copy(argsAgain, args);
    const int n = vsnprintf(nullptr, 0, szFormat, args);
    va_end(args);
    if (n > 0) {
        const size_t nOld = t_pErrBuffer->size();
        // One byte more for vsnprintf's terminating zero, cut off again below: 10 old and 5 new
        // characters make 16, then 15.
        t_pErrBuffer->resize(nOld + static_cast<size_t>(n) + 1);
        vsnprintf(&(*t_pErrBuffer)[nOld], static_cast<size_t>(n) + 1, szFormat, argsAgain);
        t_pErrBuffer->resize(nOld + static_cast<size_t>(n));
    }
    va_end(argsAgain);
}

std::string* SetErrBuffer(std::string* pBuf) {
    std::string* pOld = t_pErrBuffer;
    t_pErrBuffer = pBuf;
    return pOld;
}

std::string* ErrBuffer() {
    return t_pErrBuffer;
}
