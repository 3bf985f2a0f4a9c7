#pragma once
// Streaming XML element writer: no indentation, one start tag, one-line element or end tag per
// line, UTF-8 without byte-order mark. Bytes go through one large buffer into a sink, which
// decides what becomes of them (the program's sink writes an output file).

#include "musicxml/OutputBytes.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Where the writer's bytes go.
class XMLSink {
public:
    virtual ~XMLSink() = default;
    // All n bytes, or false.
    virtual bool Write(const char* p, size_t n) = 0;
    // The writer's buffer of nSize bytes, full up to nUsed, in the middle of the output. A sink
    // may keep it and leave another buffer of nSize bytes in its place for the writer to fill
    // meanwhile; by default the bytes are written at once.
    virtual bool WriteFull(std::unique_ptr<char[]>& pBuf, size_t nUsed, size_t /*nSize*/) {
        return Write(pBuf.get(), nUsed);
    }
};

class XMLWriter {
public:
    // An element or attribute name. Names are literals, so their lengths are known when the
    // program is compiled; a name chosen at run time (from a table) is made explicitly.
    class Name {
    public:
        constexpr Name() : m_sz(""), m_n(0) {}
        template <size_t N> constexpr Name(const char (&sz)[N]) : m_sz(sz), m_n(N - 1) {
            assert(std::char_traits<char>::length(sz) == N - 1);
        }
        explicit Name(const char* sz) : m_sz(sz ? sz : ""), m_n(sz ? std::strlen(sz) : 0) {}
        constexpr Name(const char* sz, size_t n) : m_sz(sz), m_n(n) {}
        constexpr const char* c_str() const { return m_sz; }
        constexpr size_t size() const { return m_n; }
        operator const char*() const { return m_sz; }

    private:
        const char* m_sz;
        size_t m_n;
    };

    // The names of the open elements, innermost last.
    class NameStack {
    public:
        size_t size() const { return static_cast<size_t>(m_pTop - m_pBase.get()); }
        bool empty() const { return m_pTop == m_pBase.get(); }
        const Name& back() const { return m_pTop[-1]; }

    private:
        friend class XMLWriter;
        bool IsFull() const { return m_pTop == m_pEnd; }
        void Push(Name name) {
            if (IsFull()) Grow();
            *m_pTop++ = name;
        }
        void Pop() { --m_pTop; }
        void Clear() { m_pTop = m_pBase.get(); }
        void Grow();

        std::unique_ptr<Name[]> m_pBase;
        Name* m_pTop = nullptr;
        Name* m_pEnd = nullptr;
    };

    // A run of complete lines with one check for room instead of one per element, for runs of
    // tags whose longest form the caller knows (the head of a note, a lyric). It takes room for
    // nRoom bytes when made (after the end of a start tag still open) and hands the position back
    // when it goes; the caller writes at most nRoom bytes through it. The elements it writes are
    // closed within it: none goes on the stack of open elements. While it lives nothing else
    // writes through the writer. Without output it writes nothing.
    class Run {
    public:
        Run(XMLWriter& w, size_t nRoom)
            : m_w(w), m_d(w.Reserve(2 + nRoom)), m_pStart(m_d),
              m_pLimit(m_d ? m_d + 2 + nRoom : nullptr) {
            if (m_d)
                m_d = w.FinishStartTag(m_d, true);
            else
                w.bTagOpen = false;
        }
        ~Run() {
            // The room is added up from the lines a run may write (RunRoom), so going past it is
            // a fault of the program, whose bytes may already lie beyond the buffer: checked in
            // every build, and fatal.
            if (m_d > m_pLimit) RoomExceeded();
            // Nothing else wrote meanwhile.
            assert(!m_pStart || m_w.m_pPos == m_pStart);
            if (m_d) m_w.m_pPos = m_d;
        }
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

        // Whole lines, already escaped ("<stem>up</stem>\n"), from a table.
        void Lines(Name lines) {
            if (m_d) m_d = OutputBytes::CopyShort(m_d, lines.c_str(), lines.size());
        }
        // The same for a literal: its length is known when the program is compiled.
        template <size_t N> void Lines(const char (&szLines)[N]) {
            if (m_d) m_d = Put(m_d, szLines);
        }
        // The decimal form of an integer (kMaxIntChars bytes at most).
        void Int(int nValue) {
            if (m_d) m_d = OutputBytes::PutIntAt(m_d, nValue);
        }
        // "<name>n</name>\n": RunRoom::IntElement(szName) bytes at most.
        template <size_t N> void IntElement(const char (&szName)[N], int nValue) {
            if (!m_d) return;
            char* d = m_d;
            *d++ = '<';
            d = Put(d, szName);
            *d++ = '>';
            d = OutputBytes::PutIntAt(d, nValue);
            *d++ = '<';
            *d++ = '/';
            d = Put(d, szName);
            *d++ = '>';
            *d++ = '\n';
            m_d = d;
        }

    private:
        template <size_t N> static char* Put(char* d, const char (&sz)[N]) {
            std::memcpy(d, sz, N - 1);
            return d + N - 1;
        }

        [[noreturn]] static void RoomExceeded();

        XMLWriter& m_w;
        char* m_d;
        // Where the run began, and the end of its room.
        const char* const m_pStart;
        const char* const m_pLimit;
    };
    // Room for the longest form of one character ("&quot;"; four UTF-8 bytes).
    static constexpr size_t kMaxBytesPerChar = 6;

    // Writes the XML declaration into a sink; the caller owns it and decides what becomes of its
    // bytes.
    explicit XMLWriter(XMLSink& sink);
    XMLWriter(const XMLWriter&) = delete;
    XMLWriter& operator=(const XMLWriter&) = delete;

    // Until Close().
    bool IsOpen() const { return m_pSink != nullptr; }
    // Writes what is buffered; false when any write failed, or when an element was not ended: a
    // fault of the program, also reported on standard error. Nothing is written afterwards.
    bool Close();

    void WriteDoctype(const char* szRoot, const char* szPublic, const char* szSystem);
    void StartElement(Name name);
    void Attribute(Name name, const std::string& strValue);
    void Attribute(Name name, const char* szValue);
    void IntAttribute(Name name, int nValue);
    void Text(const std::string& str);
    void EndElement();
    void EmptyElement(Name name);
    void TextElement(Name name, const std::string& str);
    void TextElement(Name name, const char* szText);
    // Text of n UTF-8 bytes (a piece of a longer string).
    void TextElement(Name name, const char* pText, size_t n);
    void IntElement(Name name, int nValue);
    // Complete elements, whole lines already escaped ("<stem>up</stem>\n"), copied as they
    // stand: one call for a fixed run of tags.
    void Elements(Name lines);
    // The same for a literal, whose length is known when the program is compiled: no call.
    template <size_t N> void Elements(const char (&szLines)[N]) {
        Run run(*this, N - 1);
        run.Lines(szLines);
    }

    const NameStack& OpenElements() const { return vecElements; }

private:
    // Names up to this length take the element functions' short path: no call and no check
    // beyond one for the room of the whole element.
    static constexpr size_t kShortName = 32;
    static constexpr size_t kBufferSize = size_t{1} << 20;
    // Text is escaped in runs of this many characters, each with room for its longest form.
    static constexpr size_t kTextRun = 64;

    // The write position with at least n bytes free behind it, or null when nothing can be
    // written (no output, or n larger than the buffer: then the output fails).
    char* Reserve(size_t n) {
        if (static_cast<size_t>(m_pEnd - m_pPos) >= n) return m_pPos;
        return ReserveSlow(n);
    }
    char* ReserveSlow(size_t n);
    // Ends a start tag that is still open: ">\n" when a child follows, ">" before text.
    char* FinishStartTag(char* d, bool bLineEnd) {
        if (bTagOpen) {
            *d++ = '>';
            if (bLineEnd) *d++ = '\n';
            bTagOpen = false;
        }
        return d;
    }
    // "<name>" (with the end of an open start tag before it) for a one-line element. d has
    // room for 4 + name.size() bytes; kShort: the name is at most kShortName bytes long.
    template <bool kShort> char* OpenLine(char* d, Name name);
    // "</name>\n"; room for 4 + name.size() bytes.
    template <bool kShort> static char* PutEndTag(char* d, Name name);
    bool HasRoom(size_t n) const { return static_cast<size_t>(m_pEnd - m_pPos) >= n; }
    // The general forms of the element functions, for long names, a full buffer or stack, and
    // no output.
    void StartElementSlow(Name name);
    void EndElementSlow();
    void TextElementSlow(Name name, const char* szText);
    void IntElementSlow(Name name, int nValue);
    // The rest of a text too long for the short path, and the end tag.
    void FinishTextElement(Name name, const unsigned char* p);
    void Put(const char* p, size_t n);
    // kAttribute: into an attribute value, where quotation marks are escaped too.
    template <bool kAttribute = false> void PutEscaped(const char* p, size_t n);
    template <bool kAttribute = false> void PutEscaped(const char* sz);
    // Empties the buffer in the middle of the output; the sink may give back another one.
    void FlushBuffer();
    size_t BytesBuffered() const { return m_pBuf ? static_cast<size_t>(m_pPos - m_pBuf.get()) : 0; }

    void Begin();
    bool WriteOut(const char* p, size_t n);

    XMLSink* m_pSink = nullptr;
    NameStack vecElements;
    bool bTagOpen = false;
    bool bHasText = false;
    bool m_bFailed = false;
    std::unique_ptr<char[]> m_pBuf;
    // Free space of m_pBuf: both null when the output is not open.
    char* m_pPos = nullptr;
    char* m_pEnd = nullptr;
};

// The room a run of lines needs, added up from what it may write: a literal by its length, an
// element around an integer by its longest form, a line of a table by the table's longest text.
namespace RunRoom {
template <size_t N> constexpr size_t Of(const char (&)[N]) {
    return N - 1;
}
// "<name>text</name>\n" around nText bytes.
template <size_t N> constexpr size_t Around(const char (&)[N], size_t nText) {
    return 2 * (N - 1) + 6 + nText;
}
template <size_t N> constexpr size_t IntElement(const char (&szName)[N]) {
    return Around(szName, OutputBytes::kMaxIntChars);
}
constexpr size_t kInt = OutputBytes::kMaxIntChars;
template <size_t N> constexpr size_t Longest(const std::array<const char*, N>& texts) {
    size_t n = 0;
    for (const char* sz : texts) n = std::max(n, std::char_traits<char>::length(sz));
    return n;
}
template <size_t N> constexpr size_t Longest(const std::array<XMLWriter::Name, N>& lines) {
    size_t n = 0;
    for (const XMLWriter::Name& name : lines) n = std::max(n, name.size());
    return n;
}
} // namespace RunRoom
