#include "reader/CharsetDecoder.h"

#include <langinfo.h>

#include <cerrno>
#include <cstdint>
#include <strings.h>

namespace {

bool SameName(const std::string& strA, const char* szB) {
    return strcasecmp(strA.c_str(), szB) == 0;
}

// The converter's name for a --charset name: the locale's set for an empty one. A few names
// that --charset has always taken are not the system converters' own.
std::string SetName(const std::string& strName) {
    for (const char* sz : {"ms949", "windows-949"})
        if (SameName(strName, sz)) return "CP949";
    for (const char* sz : {"ms950", "windows-950"})
        if (SameName(strName, sz)) return "CP950";
    // The names of the C locale have always read the bytes as ISO-8859-1, whatever the locale.
    if (SameName(strName, "C") || SameName(strName, "POSIX")) return "ISO-8859-1";
    if (!strName.empty()) return strName;
    const char* szCodeset = nl_langinfo(CODESET);
    return szCodeset && *szCodeset ? szCodeset : "ISO-8859-1";
}

bool IsUtf8Name(const std::string& strName) {
    std::string str;
    for (const char c : strName)
        if (c != '-') str += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return str == "UTF8";
}

// Appends the UTF-8 form of a code point.
void PutUtf8(std::string& str, uint32_t c) {
    if (c < 0x80) {
        str += static_cast<char>(c);
    } else if (c < 0x800) {
        str += static_cast<char>(0xC0 | (c >> 6));
        str += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        str += static_cast<char>(0xE0 | (c >> 12));
        str += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        str += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        str += static_cast<char>(0xF0 | (c >> 18));
        str += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        str += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        str += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The text of the bytes as the converter gives it, its state going on from the string before.
// Strings have always been decoded here in two passes, and a converter that holds a character
// back (or keeps a shift state) answers by how it was asked: the first pass measures, eight
// characters at a time; the second fills room for just as many. Either failing (an invalid or cut
// sequence) fails the string.
// kMeasure: the characters the first pass takes at a time (the test of a converter, which only
// compares, takes all at once).
constexpr size_t kChar = 4;
bool Decode2(iconv_t cd, std::string_view strBytes, std::string& strOut, size_t nMeasure = 8) {
    strOut.clear();
    size_t nChars = 0;
    {
        char* pIn = const_cast<char*>(strBytes.data()); // only read
        size_t nIn = strBytes.size();
        char aSmall[8 * kChar];
        std::string strBig;
        if (nMeasure > 8) strBig.assign(nMeasure * kChar, '\0');
        char* const aBuf = nMeasure > 8 ? &strBig[0] : aSmall;
        const size_t nBuf = nMeasure > 8 ? strBig.size() : sizeof aSmall;
        size_t nResult;
        do {
            char* pOut = aBuf;
            size_t nOut = nBuf;
            nResult = iconv(cd, &pIn, &nIn, &pOut, &nOut);
            nChars += (nBuf - nOut) / kChar;
        } while (nResult == static_cast<size_t>(-1) && errno == E2BIG);
        if (nResult == static_cast<size_t>(-1)) return false;
    }
    std::string strWide(nChars * kChar, '\0');
    char* pIn = const_cast<char*>(strBytes.data());
    size_t nIn = strBytes.size();
    char* pOut = &strWide[0];
    size_t nOut = strWide.size();
    if (iconv(cd, &pIn, &nIn, &pOut, &nOut) == static_cast<size_t>(-1) &&
        (errno != E2BIG || nIn != 0))
        return false;
    // As many characters as the first pass counted: the ones the second did not fill are 0.
    for (size_t i = 0; i < nChars; ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(strWide.data() + i * kChar);
        PutUtf8(strOut, p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
    }
    return true;
}

// Whether the converter turns every byte from 0x01 to 0x7F into the character of the same code,
// in any context. A converter that gives some ASCII bytes a meaning of their own (UTF-7 '+', HZ
// "~{", the ISO-2022 escape sequences and shifts) swallows them, so the test converts every such
// sequence besides all the bytes, up and down. It runs on a converter of its own: some keep a
// shift state from one string to the next.
bool MapsAsciiToItself(const std::string& strName) {
    const iconv_t cd = iconv_open("UTF-32LE", strName.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    constexpr char kEsc = 0x1B;
    std::string strBytes;
    for (int c = 1; c < 0x80; ++c) strBytes.push_back(static_cast<char>(c));
    for (int c = 0x7F; c >= 1; --c) strBytes.push_back(static_cast<char>(c));
    strBytes += "~{~}+-";
    // Escape sequences: ESC F, ESC I F and ESC $ I F (I intermediate, F final byte).
    for (int f = 0x30; f < 0x7F; ++f) {
        strBytes += {kEsc, static_cast<char>(f)};
        for (int i = 0x20; i < 0x30; ++i) {
            strBytes += {kEsc, static_cast<char>(i), static_cast<char>(f)};
            strBytes += {kEsc, '$', static_cast<char>(i), static_cast<char>(f)};
        }
    }
    std::string strOut;
    bool bMaps = Decode2(cd, strBytes, strOut, strBytes.size()) && strOut == strBytes;
    // Nor may a string that ends in some other byte leave something behind for the next one
    // (converters that wait for a combining mark do).
    for (int c = 0x80; bMaps && c < 0x100; ++c) {
        const char cByte = static_cast<char>(c);
        Decode2(cd, std::string_view(&cByte, 1), strOut); // whatever it gives
        bMaps = Decode2(cd, "ab", strOut) && strOut == "ab";
    }
    iconv_close(cd);
    return bMaps;
}

} // namespace

CharsetInfo ProbeCharset(const std::string& strName) {
    CharsetInfo info;
    info.strSet = SetName(strName);
    const iconv_t cd = iconv_open("UTF-32LE", info.strSet.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return info;
    iconv_close(cd);
    info.bKnown = true;
    info.bUtf8 = IsUtf8Name(info.strSet);
    // UTF-8 needs no test (and is what most systems use).
    info.bMapsAscii = info.bUtf8 || MapsAsciiToItself(info.strSet);
    return info;
}

CCharsetDecoder::CCharsetDecoder(const CharsetInfo& info) {
    if (!info.bKnown) return;
    m_cd = iconv_open("UTF-32LE", info.strSet.c_str());
    if (m_cd == kNone) return;
    m_bUtf8 = info.bUtf8;
    m_bMapsAscii = info.bMapsAscii;
}

CCharsetDecoder::~CCharsetDecoder() {
    if (m_cd != kNone) iconv_close(m_cd);
}

std::string CCharsetDecoder::Decode(std::string_view strBytes) const {
    std::string str;
    if (m_cd == kNone) return str;
    // Some converters (Hebrew and Vietnamese code pages) hold the last letter back in case a
    // combining mark follows, and nothing flushes it: the letter would be lost or turn up at the
    // start of the next string. A trailing space makes them give it up; it is taken off again.
    // Character sets in which a space byte is no space are converted as they stand.
    std::string strFlushed(strBytes);
    strFlushed.push_back(' ');
    if (Decode2(m_cd, strFlushed, str) && !str.empty() && str.back() == ' ') {
        str.pop_back();
        return str;
    }
    if (!Decode2(m_cd, strBytes, str)) str.clear();
    return str;
}

bool IsKnownCharsetName(const std::string& strName) {
    const iconv_t cd = iconv_open("UTF-32LE", SetName(strName).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(cd);
    return true;
}

std::string Latin1ToUtf8(std::string_view strBytes) {
    std::string str;
    str.reserve(strBytes.size() * 2);
    for (const char c : strBytes) {
        const auto bt = static_cast<unsigned char>(c);
        if (bt < 0x80) {
            str += c;
        } else {
            str += static_cast<char>(0xC0 | (bt >> 6));
            str += static_cast<char>(0x80 | (bt & 0x3F));
        }
    }
    return str;
}
