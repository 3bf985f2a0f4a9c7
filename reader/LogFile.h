#pragma once
// The conversion log: UTF-8 text that begins with a byte-order mark, kept in memory for the front
// end to put where it belongs. Lines are formatted as 8-bit text; string arguments are UTF-8. A
// log that is not kept discards every write without formatting it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

class CInputStream;

class CLogFile {
public:
    // bKeep: the lines are kept; otherwise they are thrown away.
    explicit CLogFile(bool bKeep = false);
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // True when writes are thrown away; callers may skip building lines.
    bool IsDiscarding() const { return !m_bKeep; }
    // The log's bytes (the byte-order mark first), empty for a log that is not kept.
    const std::string& Text() const { return m_buf; }
    std::string Take() { return std::move(m_buf); }

    void Printf(const char* szFormat, ...) __attribute__((format(printf, 2, 3)));
    void Write(const char* p, size_t n) {
        if (m_bKeep) m_buf.append(p, n);
    }
    void Write(const std::string& s) { Write(s.data(), s.size()); }

private:
    std::string m_buf;
    bool m_bKeep;
};

// A file position as messages show it: its low 32 bits.
inline unsigned Offset(int64_t nPos) {
    return static_cast<uint32_t>(nPos);
}

// The reason of a failure where a read that began at nAt came up short.
void ReportUnexpectedEnd(CInputStream& in, int64_t nAt);
