#include "musicxml/XMLWriter.h"

#include "musicxml/OutputBytes.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using OutputBytes::CopyShort;
using OutputBytes::CopyUpTo32;
using OutputBytes::kMaxIntChars;
using OutputBytes::PutIntAt;

namespace {

// How an ASCII character is written in text and attribute values.
enum CharClass : uint8_t { kPlain, kDrop, kAmp, kLt, kGt, kQuot };

// Control characters other than tab, line feed and carriage return are not allowed in XML 1.0,
// not even as character references, so they are left out.
constexpr std::array<uint8_t, 128> MakeAsciiClasses() {
    std::array<uint8_t, 128> a{};
    for (int c = 0; c < 0x20; ++c) a[c] = kDrop;
    a['\t'] = kPlain;
    a['\n'] = kPlain;
    a['\r'] = kPlain;
    a['&'] = kAmp;
    a['<'] = kLt;
    a['>'] = kGt;
    return a;
}
constexpr std::array<uint8_t, 128> kAsciiClass = MakeAsciiClasses();
// In an attribute value a quotation mark would end the value.
constexpr std::array<uint8_t, 128> MakeAttributeClasses() {
    std::array<uint8_t, 128> a = MakeAsciiClasses();
    a['"'] = kQuot;
    return a;
}
constexpr std::array<uint8_t, 128> kAttributeClass = MakeAttributeClasses();
template <bool kAttribute> constexpr const std::array<uint8_t, 128>& AsciiClasses() {
    return kAttribute ? kAttributeClass : kAsciiClass;
}

// The same for every byte of 8-bit text, with two more classes: its end, and the byte that may
// begin U+FFFE or U+FFFF. Other bytes from 0x80 up are copied.
enum : uint8_t { kEnd = kQuot + 1, kMaybeNonChar };
constexpr std::array<uint8_t, 256> MakeByteClasses(const std::array<uint8_t, 128>& ascii) {
    std::array<uint8_t, 256> a{};
    for (int c = 0; c < 0x80; ++c) a[c] = ascii[c];
    a[0] = kEnd;
    a[0xEF] = kMaybeNonChar;
    return a;
}
constexpr std::array<uint8_t, 256> kByteClass = MakeByteClasses(kAsciiClass);
constexpr std::array<uint8_t, 256> kAttributeByteClass = MakeByteClasses(kAttributeClass);
template <bool kAttribute> constexpr const std::array<uint8_t, 256>& ByteClasses() {
    return kAttribute ? kAttributeByteClass : kByteClass;
}

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone='no'?>\n";

// Appends the replacement of an ASCII character of class kAmp, kLt, kGt or kQuot.
inline char* PutEntity(char* d, uint8_t nClass) {
    switch (nClass) {
    case kAmp: std::memcpy(d, "&amp;", 5); return d + 5;
    case kLt: std::memcpy(d, "&lt;", 4); return d + 4;
    case kGt: std::memcpy(d, "&gt;", 4); return d + 4;
    case kQuot: std::memcpy(d, "&quot;", 6); return d + 6;
    default: return d;
    }
}

// A name known to be at most kShortName bytes long, or any name.
template <bool kShort> inline char* CopyName(char* d, const char* s, size_t n) {
    return kShort ? CopyUpTo32(d, s, n) : CopyShort(d, s, n);
}

// Escapes the NUL-terminated text at p into d, at most kRun bytes of it: true when the text
// ended. d needs room for kRun times the longest form of a byte. kAttribute: the text is an
// attribute value.
template <size_t kRun, bool kAttribute = false>
inline bool EscapeRun(char*& d, const unsigned char*& p) {
    for (size_t k = 0; k < kRun; ++k) {
        const unsigned char c = *p;
        const uint8_t nClass = ByteClasses<kAttribute>()[c];
        if (nClass == kPlain) {
            *d++ = static_cast<char>(c);
            ++p;
            continue;
        }
        if (nClass == kEnd) return true;
        if (nClass == kMaybeNonChar && p[1] == 0xBF && (p[2] & 0xFE) == 0xBE) {
            p += 3; // U+FFFE or U+FFFF
            continue;
        }
        ++p;
        if (nClass == kMaybeNonChar)
            *d++ = static_cast<char>(c);
        else
            d = PutEntity(d, nClass);
    }
    return false;
}

// Escapes the UTF-8 bytes p[i..nEnd) of a text of n bytes into d, which has room for
// kMaxBytesPerChar bytes for each; i ends at nEnd, or up to two past it after U+FFFE or U+FFFF,
// which are left out.
template <bool kAttribute = false>
inline char* EscapeUtf8(char* d, const unsigned char* p, size_t& i, size_t nEnd, size_t n) {
    const std::array<uint8_t, 128>& classes = AsciiClasses<kAttribute>();
    while (i < nEnd) {
        while (i < nEnd && p[i] < 0x80 && classes[p[i]] == kPlain) *d++ = static_cast<char>(p[i++]);
        if (i == nEnd) break;
        const unsigned char c = p[i++];
        if (c < 0x80) {
            d = PutEntity(d, classes[c]);
        } else if (c == 0xEF && i + 1 < n && p[i] == 0xBF && (p[i + 1] & 0xFE) == 0xBE) {
            i += 2;
        } else {
            *d++ = static_cast<char>(c);
        }
    }
    return d;
}

} // namespace

XMLWriter::XMLWriter(XMLSink& sink) : m_pSink(&sink) {
    Begin();
}

void XMLWriter::Begin() {
    m_pBuf.reset(new char[kBufferSize]);
    m_pPos = m_pBuf.get();
    m_pEnd = m_pPos + kBufferSize;
    Put(kDeclaration, sizeof kDeclaration - 1);
}

bool XMLWriter::WriteOut(const char* p, size_t n) {
    return m_pSink->Write(p, n);
}

void XMLWriter::Run::RoomExceeded() {
    std::fputs("staveport: programming error: a run of lines wrote past its room\n", stderr);
    std::abort();
}

bool XMLWriter::Close() {
    if (!IsOpen()) return false;
    if (!vecElements.empty()) {
        const Name& name = vecElements.back();
        std::fprintf(stderr, "staveport: programming error: element '%.*s' not ended\n",
                     static_cast<int>(name.size()), name.c_str());
        m_bFailed = true;
    }
    // The rest goes out at once: nothing is left to format while it is written.
    const size_t nUsed = BytesBuffered();
    if (nUsed > 0 && !m_bFailed && !WriteOut(m_pBuf.get(), nUsed)) m_bFailed = true;
    const bool bOk = !m_bFailed;
    m_pSink = nullptr;
    m_pBuf.reset();
    m_pPos = m_pEnd = nullptr;
    vecElements.Clear();
    return bOk;
}

void XMLWriter::WriteDoctype(const char* szRoot, const char* szPublic, const char* szSystem) {
    auto putString = [this](const char* sz) {
        if (sz) Put(sz, std::strlen(sz));
    };
    Put("<!DOCTYPE ", 10);
    putString(szRoot);
    Put(" PUBLIC \"", 9);
    putString(szPublic);
    Put("\" \"", 3);
    putString(szSystem);
    Put("\">\n", 3);
}

void XMLWriter::NameStack::Grow() {
    const size_t nSize = size();
    const size_t nCapacity = nSize < 16 ? 32 : 2 * nSize;
    std::unique_ptr<Name[]> pNew(new Name[nCapacity]);
    std::copy(m_pBase.get(), m_pTop, pNew.get());
    m_pBase = std::move(pNew);
    m_pTop = m_pBase.get() + nSize;
    m_pEnd = m_pBase.get() + nCapacity;
}

template <bool kShort> char* XMLWriter::OpenLine(char* d, Name name) {
    d = FinishStartTag(d, true);
    *d++ = '<';
    d = CopyName<kShort>(d, name.c_str(), name.size());
    *d++ = '>';
    return d;
}

template <bool kShort> char* XMLWriter::PutEndTag(char* d, Name name) {
    *d++ = '<';
    *d++ = '/';
    d = CopyName<kShort>(d, name.c_str(), name.size());
    *d++ = '>';
    *d++ = '\n';
    return d;
}

// The element functions try a short path first: a short name, room for the whole element and
// on the stack. It calls nothing, so it needs no registers saved; anything else goes the
// general way.
void XMLWriter::StartElement(Name name) {
    if (name.size() <= kShortName && HasRoom(3 + kShortName) && !vecElements.IsFull()) {
        *vecElements.m_pTop++ = name;
        char* d = FinishStartTag(m_pPos, true);
        *d++ = '<';
        m_pPos = CopyUpTo32(d, name.c_str(), name.size());
        bTagOpen = true;
        bHasText = false;
        return;
    }
    StartElementSlow(name);
}

void XMLWriter::StartElementSlow(Name name) {
    // The stack first: it takes the name even when the output is gone.
    vecElements.Push(name);
    if (char* d = Reserve(3 + name.size())) {
        d = FinishStartTag(d, true);
        *d++ = '<';
        m_pPos = CopyShort(d, name.c_str(), name.size());
    }
    bTagOpen = true;
    bHasText = false;
}

void XMLWriter::Attribute(Name name, const std::string& strValue) {
    char* d = Reserve(3 + name.size());
    if (!d) return;
    *d++ = ' ';
    d = CopyShort(d, name.c_str(), name.size());
    *d++ = '=';
    *d++ = '"';
    m_pPos = d;
    PutEscaped<true>(strValue.data(), strValue.size());
    Put("\"", 1);
}

void XMLWriter::Attribute(Name name, const char* szValue) {
    char* d = Reserve(3 + name.size());
    if (!d) return;
    *d++ = ' ';
    d = CopyShort(d, name.c_str(), name.size());
    *d++ = '=';
    *d++ = '"';
    m_pPos = d;
    PutEscaped<true>(szValue);
    Put("\"", 1);
}

void XMLWriter::IntAttribute(Name name, int nValue) {
    char* d = Reserve(4 + name.size() + kMaxIntChars);
    if (!d) return;
    *d++ = ' ';
    d = CopyShort(d, name.c_str(), name.size());
    *d++ = '=';
    *d++ = '"';
    d = PutIntAt(d, nValue);
    *d++ = '"';
    m_pPos = d;
}

void XMLWriter::Text(const std::string& str) {
    if (char* d = Reserve(1)) m_pPos = FinishStartTag(d, false);
    bTagOpen = false;
    PutEscaped(str.data(), str.size());
    bHasText = true;
}

void XMLWriter::EndElement() {
    if (!vecElements.empty() && HasRoom(5 + kShortName)) {
        if (!bHasText && bTagOpen) {
            vecElements.Pop();
            bTagOpen = false;
            char* d = m_pPos;
            d[0] = '/';
            d[1] = '>';
            d[2] = '\n';
            m_pPos = d + 3;
            return;
        }
        const Name name = vecElements.back();
        if (name.size() <= kShortName) {
            vecElements.Pop();
            m_pPos = PutEndTag<true>(FinishStartTag(m_pPos, false), name);
            bTagOpen = false;
            return;
        }
    }
    EndElementSlow();
}

void XMLWriter::EndElementSlow() {
    if (!bHasText && bTagOpen) {
        if (!vecElements.empty()) vecElements.Pop();
        bTagOpen = false;
        if (char* d = Reserve(3)) {
            d[0] = '/';
            d[1] = '>';
            d[2] = '\n';
            m_pPos = d + 3;
        }
        return;
    }
    if (vecElements.empty()) {
        if (char* d = Reserve(1)) m_pPos = FinishStartTag(d, false);
        bTagOpen = false;
        return;
    }
    const Name name = vecElements.back();
    vecElements.Pop();
    if (char* d = Reserve(5 + name.size()))
        m_pPos = PutEndTag<false>(FinishStartTag(d, false), name);
    bTagOpen = false;
}

void XMLWriter::EmptyElement(Name name) {
    char* d = Reserve(6 + name.size());
    if (!d) {
        bTagOpen = false;
        return;
    }
    d = FinishStartTag(d, true);
    *d++ = '<';
    d = CopyShort(d, name.c_str(), name.size());
    *d++ = '/';
    *d++ = '>';
    *d++ = '\n';
    m_pPos = d;
}

void XMLWriter::Elements(Name lines) {
    Run run(*this, lines.size());
    run.Lines(lines);
}

void XMLWriter::TextElement(Name name, const std::string& str) {
    TextElement(name, str.data(), str.size());
}

void XMLWriter::TextElement(Name name, const char* pText, size_t n) {
    const auto* p = reinterpret_cast<const unsigned char*>(pText);
    // A short text (a syllable, most words) with its tags in one go.
    if (name.size() <= kShortName && n <= kTextRun &&
        HasRoom(8 + 2 * kShortName + kTextRun * kMaxBytesPerChar)) {
        char* d = OpenLine<true>(m_pPos, name);
        size_t i = 0;
        d = EscapeUtf8(d, p, i, n, n);
        m_pPos = PutEndTag<true>(d, name);
        return;
    }
    char* d = Reserve(4 + name.size());
    if (!d) {
        bTagOpen = false;
        return;
    }
    m_pPos = OpenLine<false>(d, name);
    PutEscaped(pText, n);
    d = Reserve(4 + name.size());
    if (d) m_pPos = PutEndTag<false>(d, name);
}

void XMLWriter::TextElement(Name name, const char* szText) {
    if (szText && name.size() <= kShortName &&
        HasRoom(8 + 2 * kShortName + kTextRun * kMaxBytesPerChar)) {
        char* d = OpenLine<true>(m_pPos, name);
        const auto* p = reinterpret_cast<const unsigned char*>(szText);
        const bool bEnded = EscapeRun<kTextRun>(d, p);
        m_pPos = d;
        if (!bEnded) return FinishTextElement(name, p);
        m_pPos = PutEndTag<true>(d, name);
        return;
    }
    TextElementSlow(name, szText);
}

void XMLWriter::TextElementSlow(Name name, const char* szText) {
    // Tags and a short text in one go; a longer text goes on through PutEscaped.
    char* d = Reserve(8 + 2 * name.size() + kTextRun * kMaxBytesPerChar);
    if (!d) {
        bTagOpen = false;
        return;
    }
    d = OpenLine<false>(d, name);
    const auto* p = reinterpret_cast<const unsigned char*>(szText ? szText : "");
    if (!EscapeRun<kTextRun>(d, p)) {
        m_pPos = d;
        return FinishTextElement(name, p);
    }
    m_pPos = PutEndTag<false>(d, name);
}

void XMLWriter::FinishTextElement(Name name, const unsigned char* p) {
    PutEscaped(reinterpret_cast<const char*>(p));
    if (char* d = Reserve(4 + name.size())) m_pPos = PutEndTag<false>(d, name);
}

void XMLWriter::IntElement(Name name, int nValue) {
    if (name.size() <= kShortName && HasRoom(8 + 2 * kShortName + kMaxIntChars)) {
        char* d = OpenLine<true>(m_pPos, name);
        d = PutIntAt(d, nValue);
        m_pPos = PutEndTag<true>(d, name);
        return;
    }
    IntElementSlow(name, nValue);
}

void XMLWriter::IntElementSlow(Name name, int nValue) {
    char* d = Reserve(8 + 2 * name.size() + kMaxIntChars);
    if (!d) {
        bTagOpen = false;
        return;
    }
    d = OpenLine<false>(d, name);
    d = PutIntAt(d, nValue);
    m_pPos = PutEndTag<false>(d, name);
}

char* XMLWriter::ReserveSlow(size_t n) {
    if (!m_pBuf) return nullptr;
    FlushBuffer();
    if (n > kBufferSize) {
        // Only a name of a megabyte would get here.
        m_bFailed = true;
        return nullptr;
    }
    return m_pPos;
}

void XMLWriter::Put(const char* p, size_t n) {
    if (!m_pBuf) return;
    if (n > static_cast<size_t>(m_pEnd - m_pPos)) {
        FlushBuffer();
        if (n > kBufferSize) {
            if (!m_bFailed && !WriteOut(p, n)) m_bFailed = true;
            return;
        }
    }
    m_pPos = CopyShort(m_pPos, p, n);
}

template <bool kAttribute> void XMLWriter::PutEscaped(const char* pText, size_t n) {
    if (!m_pBuf) return;
    const auto* p = reinterpret_cast<const unsigned char*>(pText);
    size_t i = 0;
    while (i < n) {
        if (static_cast<size_t>(m_pEnd - m_pPos) < kTextRun * kMaxBytesPerChar) FlushBuffer();
        // Every character of this chunk fits into the free space, so the loop below needs no
        // bounds checks of its own.
        const size_t nEnd =
            i + std::min(n - i, static_cast<size_t>(m_pEnd - m_pPos) / kMaxBytesPerChar);
        m_pPos = EscapeUtf8<kAttribute>(m_pPos, p, i, nEnd, n);
    }
}

template <bool kAttribute> void XMLWriter::PutEscaped(const char* sz) {
    if (!sz || !m_pBuf) return;
    const auto* p = reinterpret_cast<const unsigned char*>(sz);
    for (;;) {
        if (static_cast<size_t>(m_pEnd - m_pPos) < kTextRun * kMaxBytesPerChar) FlushBuffer();
        char* d = m_pPos;
        const bool bEnd = EscapeRun<kTextRun, kAttribute>(d, p);
        m_pPos = d;
        if (bEnd) return;
    }
}

void XMLWriter::FlushBuffer() {
    const size_t nUsed = BytesBuffered();
    if (nUsed == 0 || !IsOpen()) return;
    if (!m_bFailed) {
        if (!m_pSink->WriteFull(m_pBuf, nUsed, kBufferSize)) m_bFailed = true;
    }
    m_pPos = m_pBuf.get();
    m_pEnd = m_pPos + kBufferSize;
}
