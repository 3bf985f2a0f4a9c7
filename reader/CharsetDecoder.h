#pragma once
// The character set a score's 8-bit strings are read in: the score's byte strings decoded once,
// into UTF-8, with what the string readers need to know of the set found when it is opened.

#include <iconv.h>

#include <string>
#include <string_view>

// What the decoders of a character set need to know of it, found once per run: testing a
// converter for ASCII takes hundreds of conversions, more than reading a small score.
struct CharsetInfo {
    std::string strSet;  // the name iconv opens
    bool bKnown = false; // whether the system has a converter of that name
    bool bUtf8 = false;
    bool bMapsAscii = true; // see CCharsetDecoder::MapsAscii
};
// A character set as --charset names it; empty for the system's (the locale's) set.
CharsetInfo ProbeCharset(const std::string& strName);

class CCharsetDecoder {
public:
    // One decoder per conversion: a converter may keep a shift state from one string to the
    // next.
    explicit CCharsetDecoder(const CharsetInfo& info);
    // The same, with the set probed first (ProbeCharset).
    explicit CCharsetDecoder(const std::string& strName) : CCharsetDecoder(ProbeCharset(strName)) {}
    ~CCharsetDecoder();
    CCharsetDecoder(const CCharsetDecoder&) = delete;
    CCharsetDecoder& operator=(const CCharsetDecoder&) = delete;

    // Whether the system has a converter of this name; a decoder without one reads every string
    // as ISO-8859-1.
    bool IsOk() const { return m_cd != kNone; }
    bool IsUtf8() const { return m_bUtf8; }
    // Whether the converter turns every byte from 0x01 to 0x7F into the character of the same
    // code, in any context: then plain ASCII strings may skip it.
    bool MapsAscii() const { return m_bMapsAscii; }

    // The UTF-8 text of the bytes, empty when the converter refuses them. The converter goes on
    // in the state the last string left it in.
    std::string Decode(std::string_view strBytes) const;

private:
    static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
    iconv_t m_cd = kNone;
    bool m_bUtf8 = false;
    bool m_bMapsAscii = true;
};

// Whether --charset can take this name.
bool IsKnownCharsetName(const std::string& strName);

// The ISO-8859-1 reading of the bytes, in UTF-8: what a string falls back to.
std::string Latin1ToUtf8(std::string_view strBytes);
