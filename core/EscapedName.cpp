#include "core/EscapedName.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the UTF-8 character at strName[i], or 0 when its bytes are none. Surrogates
// count as characters (file names have them), the private-use characters U+100000 to U+1000FF
// do not: names have always been shown this way.
size_t CharLength(const std::string& strName, size_t i) {
    const auto bt = static_cast<uint8_t>(strName[i]);
    if (bt < 0x80) return 1;
    const size_t nMore = bt >= 0xF0 ? 3 : bt >= 0xE0 ? 2 : bt >= 0xC0 ? 1 : 0;
    if (nMore == 0 || bt >= 0xF8 || i + nMore >= strName.size()) return 0;
    constexpr uint32_t kMinOf[] = {0, 0x80, 0x800, 0x10000};
    uint32_t c = bt & (0x3F >> nMore);
    for (size_t k = 1; k <= nMore; ++k) {
        const auto btNext = static_cast<uint8_t>(strName[i + k]);
        if ((btNext & 0xC0) != 0x80) return 0;
        c = (c << 6) | (btNext & 0x3F);
    }
    if (c < kMinOf[nMore] || c > 0x10FFFF || (c >= 0x100000 && c < 0x100100)) return 0;
    return nMore + 1;
}

} // namespace

std::string EscapedText(const std::string& strUtf8) {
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

std::string EscapedName(const std::string& strName) {
    std::string strOut, strRun;
    for (size_t i = 0; i < strName.size();) {
        const size_t n = CharLength(strName, i);
        if (n > 0) {
            strRun.append(strName, i, n);
            i += n;
            continue;
        }
        strOut += EscapedText(strRun);
        strRun.clear();
        char sz[8];
        std::snprintf(sz, sizeof sz, "\\x%02x",
                      static_cast<unsigned>(static_cast<uint8_t>(strName[i])));
        strOut += sz;
        ++i;
    }
    return strOut + EscapedText(strRun);
}
