#include "reader/CharsetDecoder.h"

#include <wx/string.h>

#include <string>

namespace {

// Whether the converter turns every byte from 0x01 to 0x7F into the character of the same code,
// in any context. A converter that gives some ASCII bytes a meaning of their own (UTF-7 '+', HZ
// "~{", the ISO-2022 escape sequences and shifts) swallows them, so the test converts every such
// sequence besides all the bytes, up and down. It runs on a copy of the converter: some keep a
// shift state from one string to the next.
bool MapsAsciiToItself(const wxMBConv& conv) {
    // UTF-8 needs no test (and is what most systems use).
    if (conv.IsUTF8()) return true;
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
    const std::wstring strExpected(strBytes.begin(), strBytes.end());
    const std::unique_ptr<wxMBConv> pCopy(conv.Clone());
    if (!pCopy) return false;
    if (wxString(strBytes.data(), *pCopy, strBytes.size()).ToStdWstring() != strExpected)
        return false;
    // Nor may a string that ends in some other byte leave something behind for the next one
    // (converters that wait for a combining mark do).
    for (int c = 0x80; c < 0x100; ++c) {
        const char cByte = static_cast<char>(c);
        const wxString strAny(&cByte, *pCopy, 1); // whatever it gives
        if (wxString("ab", *pCopy, 2) != L"ab") return false;
    }
    return true;
}

} // namespace

CCharsetDecoder::CCharsetDecoder(const wxMBConv& conv)
    : m_pConv(&conv), m_bUtf8(conv.IsUTF8()), m_bMapsAscii(MapsAsciiToItself(conv)) {}

CCharsetDecoder::CCharsetDecoder(const CCharsetDecoder& other)
    : m_pOwn(other.m_pConv->Clone()), m_pConv(m_pOwn ? m_pOwn.get() : other.m_pConv),
      m_bUtf8(other.m_bUtf8), m_bMapsAscii(other.m_bMapsAscii) {}

const CCharsetDecoder& CCharsetDecoder::SystemDefault() {
    static const CCharsetDecoder decoder(wxConvLocal);
    return decoder;
}
