#include "reader/StringReader.h"

#include "model/SyllableLine.h"
#include "reader/CharsetDecoder.h"
#include "reader/InputStream.h"
#include "reader/Limits.h"

#include <wx/strconv.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool IsWordEnd(uint8_t bt) {
    switch (bt) {
    case 0:
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r': return true;
    default: return false;
    }
}

// Some converters (Hebrew and Vietnamese code pages) hold the last letter back in case a combining
// mark follows, and nothing flushes it: the letter would be lost or turn up at the start of the
// next string. A trailing space makes them give it up; it is taken off again. Character sets in
// which a space byte is no space are converted as they stand.
wxString Decode(std::string_view strBytes, const wxMBConv& conv, std::string& strFlushed) {
    strFlushed.assign(strBytes).push_back(' ');
    wxString str(strFlushed.data(), conv, strFlushed.size());
    if (!str.empty() && str.Last() == ' ') {
        str.RemoveLast();
        return str;
    }
    return wxString(strBytes.data(), conv, strBytes.size());
}

// Most strings of a score are plain ASCII (syllables above all); they skip the converter when it
// would give the same characters. bAscii: no byte of strBytes is 0x80 or above.
wxString DecodeFast(std::string_view strBytes, bool bAscii, CInputStream& in) {
    const CCharsetDecoder& decoder = in.Decoder();
    if (!bAscii || !decoder.MapsAscii()) return Decode(strBytes, decoder.Conv(), in.FlushedBytes());
    constexpr size_t kShort = 256;
    if (strBytes.size() <= kShort) {
        wchar_t awc[kShort];
        std::copy(strBytes.begin(), strBytes.end(), awc);
        return wxString(awc, strBytes.size());
    }
    const std::wstring strWide(strBytes.begin(), strBytes.end());
    return wxString(strWide.data(), strWide.size());
}

// Bytes of the string being read: one buffer per stream (at most kMaxStringBytes), so reading a
// string allocates only the result.
std::string& ByteBuffer(CInputStream& in) {
    std::string& strBytes = in.StringBytes();
    strBytes.clear();
    return strBytes;
}

// The bytes up to the first byte that isEnd accepts (consumed) or the end of the data, at most
// kMaxStringBytes of them kept; bAscii: none is 0x80 or above.
template <class IsEnd>
std::string_view ReadBytesUntil(CInputStream& in, IsEnd isEnd, bool& bAscii) {
    std::string& strBytes = ByteBuffer(in);
    uint8_t btAll = 0;
    uint8_t bt;
    while (in.ReadByte(bt) && !isEnd(bt)) {
        if (strBytes.size() == kMaxStringBytes) continue;
        strBytes.push_back(static_cast<char>(bt));
        btAll |= bt;
    }
    bAscii = btAll < 0x80;
    return strBytes;
}

// The bytes are valid until the next read.
std::string_view ReadStringBytes(CInputStream& in, bool& bAscii) {
    // Most strings (syllables above all) lie in the buffer with their end: read in place, not a
    // byte at a time.
    size_t n = 0;
    if (const uint8_t* p = in.ReadBufferedString(n)) {
        n = std::min(n, kMaxStringBytes);
        uint8_t btAll = 0;
        for (size_t i = 0; i < n; ++i) btAll |= p[i];
        bAscii = btAll < 0x80;
        return std::string_view(reinterpret_cast<const char*>(p), n);
    }
    return ReadBytesUntil(
        in, [](uint8_t bt) { return bt == 0; }, bAscii);
}

// Whether the bytes have the shape of UTF-8 at all: every byte of 0x80 and above in a lead byte
// followed by as many continuation bytes as it announces (the five- and six-byte forms of old
// included). Bytes without that shape are what no UTF-8 decoder reads; those with it may still be
// refused (an overlong form, say), which only the converter can tell.
bool HasUtf8Shape(std::string_view strBytes) {
    for (size_t i = 0; i < strBytes.size();) {
        const auto bt = static_cast<uint8_t>(strBytes[i++]);
        if (bt < 0x80) continue;
        if (bt < 0xC0 || bt >= 0xFE) return false; // a continuation byte without its lead
        const size_t nMore = bt >= 0xFC ? 5 : bt >= 0xF8 ? 4 : bt >= 0xF0 ? 3 : bt >= 0xE0 ? 2 : 1;
        for (size_t k = 0; k < nMore; ++k, ++i) {
            if (i == strBytes.size() || (static_cast<uint8_t>(strBytes[i]) & 0xC0) != 0x80)
                return false;
        }
    }
    return true;
}

wxString DecodeString(std::string_view strBytes, bool bAscii, CInputStream& in) {
    if (strBytes.empty()) return wxString();
    const CCharsetDecoder& decoder = in.Decoder();
    // A UTF-8 converter refuses bytes that are no UTF-8 (Latin-1 letters in an old score read in
    // a UTF-8 locale), and the library takes some 10,000 instructions to say so: such bytes go to
    // the fallback at once.
    wxString str;
    if (bAscii || !decoder.IsUtf8() || HasUtf8Shape(strBytes))
        str = DecodeFast(strBytes, bAscii, in);
    // Bytes the chosen character set rejects still come through, read as Latin-1.
    if (str.empty()) str = Decode(strBytes, wxConvISO8859_1, in.FlushedBytes());
    return str;
}

} // namespace

wxString ReadString(CInputStream& in) {
    bool bAscii = false;
    const std::string_view strBytes = ReadStringBytes(in, bAscii);
    return DecodeString(strBytes, bAscii, in);
}

bool ReadSyllable(CInputStream& in, CSyllableLine& line) {
    bool bAscii = false;
    const std::string_view strBytes = ReadStringBytes(in, bAscii);
    if (strBytes.empty()) return false;
    // Syllables are short and mostly ASCII: straight into the line, without a string of their
    // own.
    const CCharsetDecoder& decoder = in.Decoder();
    if (bAscii && decoder.MapsAscii()) {
        line.AppendAscii(strBytes.data(), strBytes.size());
        return true;
    }
    const wxString str = DecodeString(strBytes, bAscii, in);
    if (str.empty()) return false;
    line.Append(str);
    return true;
}

wxString ReadWord(CInputStream& in) {
    bool bAscii = false;
    const std::string_view strBytes = ReadBytesUntil(in, IsWordEnd, bAscii);
    if (strBytes.empty()) return wxString();
    return DecodeFast(strBytes, bAscii, in);
}
