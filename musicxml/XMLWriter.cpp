#include "musicxml/XMLWriter.h"

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// How an ASCII character is written in text and attribute values.
enum CharClass : uint8_t { kPlain, kDrop, kAmp, kLt, kGt };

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

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone='no'?>\n";

// Appends the replacement of an ASCII character of class kAmp, kLt or kGt.
inline char* PutEntity(char* d, uint8_t nClass) {
    switch (nClass) {
    case kAmp: std::memcpy(d, "&amp;", 5); return d + 5;
    case kLt: std::memcpy(d, "&lt;", 4); return d + 4;
    case kGt: std::memcpy(d, "&gt;", 4); return d + 4;
    default: return d;
    }
}

// Appends the UTF-8 form of a code point that XML allows; anything else is left out.
inline char* PutCodePoint(char* d, uint32_t c) {
    if (c < 0x800) {
        *d++ = static_cast<char>(0xC0 | (c >> 6));
        *d++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        if ((c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) return d;
        *d++ = static_cast<char>(0xE0 | (c >> 12));
        *d++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *d++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
        *d++ = static_cast<char>(0xF0 | (c >> 18));
        *d++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *d++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *d++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return d;
}

} // namespace

XMLWriter::XMLWriter(const wxString& strPath) {
    // A failure here is reported by the caller as a failed conversion; the library's own
    // messages would only add noise on standard error.
    wxLogNull noLog;
    if (strPath.empty() || wxDirExists(strPath)) return;
    auto pFile = std::make_unique<wxTempFile>();
    if (!pFile->Open(strPath)) return;
    m_pFile = std::move(pFile);
    m_pBuf.reset(new char[kBufferSize]);
    Put(kDeclaration, sizeof kDeclaration - 1);
}

XMLWriter::~XMLWriter() {
    if (m_pFile) {
        wxLogNull noLog;
        m_pFile->Discard();
    }
}

bool XMLWriter::Close() {
    if (!m_pFile) return false;
    FlushBuffer();
    wxLogNull noLog;
    bool bOk = !m_bFailed && m_pFile->Commit();
    // A failed commit leaves the temporary file behind; Discard removes it.
    if (!bOk) m_pFile->Discard();
    m_pFile.reset();
    m_pBuf.reset();
    vecElements.clear();
    return bOk;
}

void XMLWriter::WriteDoctype(const char* szRoot, const char* szPublic, const char* szSystem) {
    Put("<!DOCTYPE ", 10);
    Put(szRoot);
    Put(" PUBLIC \"", 9);
    Put(szPublic);
    Put("\" \"", 3);
    Put(szSystem);
    Put("\">\n", 3);
}

void XMLWriter::FinishStartTag(bool bLineEnd) {
    if (!bTagOpen) return;
    if (bLineEnd)
        Put(">\n", 2);
    else
        PutChar('>');
    bTagOpen = false;
}

void XMLWriter::StartElement(const char* szName) {
    FinishStartTag(true);
    PutChar('<');
    Put(szName);
    bTagOpen = true;
    bHasText = false;
    vecElements.push_back(szName);
}

void XMLWriter::Attribute(const char* szName, const wxString& strValue) {
    PutChar(' ');
    Put(szName);
    Put("=\"", 2);
    PutEscaped(strValue);
    PutChar('"');
}

void XMLWriter::Attribute(const char* szName, const char* szValue) {
    PutChar(' ');
    Put(szName);
    Put("=\"", 2);
    PutEscaped(szValue);
    PutChar('"');
}

void XMLWriter::IntAttribute(const char* szName, int nValue) {
    PutChar(' ');
    Put(szName);
    Put("=\"", 2);
    PutInt(nValue);
    PutChar('"');
}

void XMLWriter::Text(const wxString& str) {
    FinishStartTag(false);
    PutEscaped(str);
    bHasText = true;
}

void XMLWriter::EndElement() {
    if (!bHasText && bTagOpen) {
        Put("/>\n", 3);
        bTagOpen = false;
        if (!vecElements.empty()) vecElements.pop_back();
        return;
    }
    FinishStartTag(false);
    if (vecElements.empty()) return;
    const char* szName = vecElements.back();
    vecElements.pop_back();
    Put("</", 2);
    Put(szName);
    Put(">\n", 2);
}

void XMLWriter::EmptyElement(const char* szName) {
    FinishStartTag(true);
    PutChar('<');
    Put(szName);
    Put("/>\n", 3);
}

void XMLWriter::TextElement(const char* szName, const wxString& str) {
    FinishStartTag(true);
    PutChar('<');
    Put(szName);
    PutChar('>');
    PutEscaped(str);
    Put("</", 2);
    Put(szName);
    Put(">\n", 2);
}

void XMLWriter::TextElement(const char* szName, const char* szText) {
    FinishStartTag(true);
    PutChar('<');
    Put(szName);
    PutChar('>');
    PutEscaped(szText);
    Put("</", 2);
    Put(szName);
    Put(">\n", 2);
}

void XMLWriter::IntElement(const char* szName, int nValue) {
    FinishStartTag(true);
    PutChar('<');
    Put(szName);
    PutChar('>');
    PutInt(nValue);
    Put("</", 2);
    Put(szName);
    Put(">\n", 2);
}

void XMLWriter::Put(const char* p, size_t n) {
    if (!m_pBuf) return;
    if (n > kBufferSize - m_nUsed) {
        FlushBuffer();
        if (n > kBufferSize) {
            wxLogNull noLog;
            if (!m_bFailed && !m_pFile->Write(p, n)) m_bFailed = true;
            return;
        }
    }
    std::memcpy(m_pBuf.get() + m_nUsed, p, n);
    m_nUsed += n;
}

void XMLWriter::Put(const char* sz) {
    if (sz) Put(sz, std::strlen(sz));
}

void XMLWriter::PutChar(char c) {
    if (!m_pBuf) return;
    if (m_nUsed == kBufferSize) FlushBuffer();
    m_pBuf[m_nUsed++] = c;
}

void XMLWriter::PutInt(int n) {
    char sz[12];
    char* pEnd = sz + sizeof sz;
    char* p = pEnd;
    // Unsigned arithmetic keeps the most negative value representable.
    unsigned u = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (n < 0) *--p = '-';
    Put(p, static_cast<size_t>(pEnd - p));
}

void XMLWriter::PutEscaped(const wxString& str) {
    if (!m_pBuf) return;
    const wchar_t* p = str.wc_str();
    const size_t n = str.length();
    size_t i = 0;
    while (i < n) {
        if (kBufferSize - m_nUsed < 64 * kMaxBytesPerChar) FlushBuffer();
        // Every character of this chunk fits into the free space, so the loop below needs no
        // bounds checks of its own.
        const size_t nEnd = i + std::min(n - i, (kBufferSize - m_nUsed) / kMaxBytesPerChar);
        char* d = m_pBuf.get() + m_nUsed;
        while (i < nEnd) {
            while (i < nEnd && static_cast<uint32_t>(p[i]) < 0x80 &&
                   kAsciiClass[static_cast<uint32_t>(p[i])] == kPlain)
                *d++ = static_cast<char>(p[i++]);
            if (i == nEnd) break;
            uint32_t c = static_cast<uint32_t>(p[i++]);
            if (c < 0x80) {
                d = PutEntity(d, kAsciiClass[c]);
            } else if (c >= 0xD800 && c <= 0xDBFF && i < n &&
                       static_cast<uint32_t>(p[i]) >= 0xDC00 &&
                       static_cast<uint32_t>(p[i]) <= 0xDFFF) {
                // A surrogate pair (may reach one past the chunk; its four bytes still fit).
                c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(p[i++]) - 0xDC00);
                d = PutCodePoint(d, c);
            } else {
                d = PutCodePoint(d, c);
            }
        }
        m_nUsed = static_cast<size_t>(d - m_pBuf.get());
    }
}

void XMLWriter::PutEscaped(const char* sz) {
    if (!sz) return;
    const char* p = sz;
    while (*p) {
        const char* pRun = p;
        for (;;) {
            const auto c = static_cast<unsigned char>(*p);
            if (c == 0) break;
            if (c < 0x80) {
                if (kAsciiClass[c] != kPlain) break;
            } else if (c == 0xEF && static_cast<unsigned char>(p[1]) == 0xBF &&
                       (static_cast<unsigned char>(p[2]) & 0xFE) == 0xBE) {
                break; // U+FFFE or U+FFFF
            }
            ++p;
        }
        Put(pRun, static_cast<size_t>(p - pRun));
        const auto c = static_cast<unsigned char>(*p);
        if (c == 0) break;
        if (c >= 0x80) {
            p += 3;
            continue;
        }
        char sz5[kMaxBytesPerChar];
        Put(sz5, static_cast<size_t>(PutEntity(sz5, kAsciiClass[c]) - sz5));
        ++p;
    }
}

void XMLWriter::FlushBuffer() {
    if (!m_pFile || m_nUsed == 0) return;
    if (!m_bFailed) {
        wxLogNull noLog;
        if (!m_pFile->Write(m_pBuf.get(), m_nUsed)) m_bFailed = true;
    }
    m_nUsed = 0;
}
