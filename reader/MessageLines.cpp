/*
 * Appends each message to one string, measuring it first and then formatting it in place.
 */
#include "reader/MessageLines.h"

#include <cstdarg>
#include <cstdio>

void CMessageLines::Printf(const char* szFormat, ...) {
    va_list args;
    va_start(args, szFormat);
    va_list argsAgain;
    va_copy(argsAgain, args);
    const int n = vsnprintf(nullptr, 0, szFormat, args);
    va_end(args);
    if (n > 0) {
        const size_t nOld = m_str.size();
        // Room for the NUL that vsnprintf writes; the second resize drops it again.
        m_str.resize(nOld + static_cast<size_t>(n) + 1);
        vsnprintf(&m_str[nOld], static_cast<size_t>(n) + 1, szFormat, argsAgain);
        m_str.resize(nOld + static_cast<size_t>(n));
    }
    va_end(argsAgain);
}
