#pragma once
// The conversion log: UTF-8 text that begins with a byte-order mark, written through one buffer.
// Lines are formatted as 8-bit text; string arguments are passed as UTF-8 (see Utf8()).
// A log opened on the null device discards every write without formatting it.

#include <wx/file.h>
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>

class CLogFile {
public:
    CLogFile();
    ~CLogFile();
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // Creates (or replaces) the file and writes the byte-order mark. The file class reports a
    // failure through the library log.
    bool Open(const wxString& strPath);
    // Opens the null device: nothing written reaches a file.
    bool OpenNull();
    void Close();
    bool IsOpened() const { return m_bOpen; }
    // True when writes are thrown away; callers may skip building lines.
    bool IsDiscarding() const { return m_bDiscard; }

    void Printf(const char* szFormat, ...) __attribute__((format(printf, 2, 3)));
    void Write(const char* p, size_t n);
    void Write(const std::string& s) { Write(s.data(), s.size()); }
    void Flush();

private:
    wxFile m_file;
    std::string m_buf;
    bool m_bOpen = false;
    bool m_bDiscard = true;
};

// The UTF-8 bytes of a text, for "%s" arguments of log lines and messages.
std::string Utf8(const wxString& str);

// A message on standard error, formatted as 8-bit text (string arguments as UTF-8).
void ErrPrintf(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));

// A file position as messages show it: its low 32 bits.
inline unsigned Offset(int64_t nPos) {
    return static_cast<uint32_t>(nPos);
}

// Collects this thread's ErrPrintf messages in pBuf instead of writing them (nullptr: standard
// error again), so that conversions running at once keep their lines apart.
void SetErrBuffer(std::string* pBuf);
