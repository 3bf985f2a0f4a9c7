#include "reader/StringReader.h"

#include "model/SyllableLine.h"
#include "reader/CharsetDecoder.h"
#include "reader/InputStream.h"
#include "reader/Limits.h"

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

// Most strings of a score are plain ASCII (syllables above all); they skip the converter when it
// would give the same characters. bAscii: no byte of strBytes is 0x80 or above.
std::string DecodeFast(std::string_view strBytes, bool bAscii, const CCharsetDecoder& decoder) {
    if (!bAscii || !decoder.MapsAscii()) return decoder.Decode(strBytes);
    return std::string(strBytes);
}

// The bytes up to the first byte that isEnd accepts (consumed) or the end of the data, at most
// kMaxStringBytes of them kept; bAscii: none is 0x80 or above.
template <class IsEnd>
std::string_view ReadBytesUntil(CInputStream& in, IsEnd isEnd, bool& bAscii) {
    // The stream's buffer (at most kMaxStringBytes), so reading a string allocates only the result.
    std::string& strBytes = in.StringBuffer();
    strBytes.clear();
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

std::string DecodeString(std::string_view strBytes, bool bAscii, const CCharsetDecoder& decoder) {
    if (strBytes.empty()) return std::string();
    // A UTF-8 converter refuses bytes that are no UTF-8 (Latin-1 letters in an old score read in
    // a UTF-8 locale), and the converter takes its time to say so: such bytes go to the fallback
    // at once.
    std::string str;
    if (bAscii || !decoder.IsUtf8() || HasUtf8Shape(strBytes))
        str = DecodeFast(strBytes, bAscii, decoder);
    // Bytes the chosen character set rejects still come through, read as Latin-1.
    if (str.empty()) str = Latin1ToUtf8(strBytes);
    return str;
}

} // namespace

std::string ReadString(CInputStream& in) {
    bool bAscii = false;
    const std::string_view strBytes = ReadStringBytes(in, bAscii);
    return DecodeString(strBytes, bAscii, in.Decoder());
}

bool ReadSyllable(CInputStream& in, CSyllableLine& line) {
    bool bAscii = false;
    const std::string_view strBytes = ReadStringBytes(in, bAscii);
    if (strBytes.empty()) return false;
    // Syllables are short and mostly ASCII: straight into the line, without a string of their
    // own.
    const CCharsetDecoder& decoder = in.Decoder();
    if (bAscii && decoder.MapsAscii()) {
        line.Append(strBytes.data(), strBytes.size());
        return true;
    }
    const std::string str = DecodeString(strBytes, bAscii, decoder);
    if (str.empty()) return false;
    line.Append(str);
    return true;
}

std::string ReadWord(CInputStream& in) {
    bool bAscii = false;
    const std::string_view strBytes = ReadBytesUntil(in, IsWordEnd, bAscii);
    if (strBytes.empty()) return std::string();
    return DecodeFast(strBytes, bAscii, in.Decoder());
}
