#include "output/Messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
thread_local std::string* t_pErrBuffer = nullptr;
} // namespace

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
        if (c == '\\') {
            strOut += "\\\\"; // so that an escape in the name is not taken for one of ours
        } else if (nControl == 0x100) {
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

std::string* SetErrBuffer(std::string* pBuf) {
    std::string* pOld = t_pErrBuffer;
    t_pErrBuffer = pBuf;
    return pOld;
}

std::string* ErrBuffer() {
    return t_pErrBuffer;
}
