#pragma once
// The conversion log: UTF-8 text that begins with a byte-order mark, written through one buffer.
// Lines are formatted as 8-bit text; string arguments are passed as UTF-8 (see Utf8()).
// A log opened on the null device discards every write without formatting it. A log file is
// written under a temporary name and appears under its own name only once it is put in place.

#include "output/Messages.h"
#include "output/OutputFile.h"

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

    // Creates the file's temporary copy and writes the byte-order mark; a failure is reported on
    // standard error.
    bool Open(const wxString& strPath);
    // Opens the null device: nothing written reaches a file.
    bool OpenNull();
    // Writes what is buffered and closes the file, still under its temporary name; false when
    // any write failed (reported once).
    bool Finish();
    // Finishes the file and puts it in place over any file of its name; false on failure.
    bool Close();
    bool IsOpened() const { return m_bOpen; }
    // The file, for putting it in place together with another output.
    COutputFile& Output() { return m_file; }
    // True when writes are thrown away; callers may skip building lines.
    bool IsDiscarding() const { return m_bDiscard; }

    void Printf(const char* szFormat, ...) __attribute__((format(printf, 2, 3)));
    void Write(const char* p, size_t n);
    void Write(const std::string& s) { Write(s.data(), s.size()); }
    void Flush();

private:
    COutputFile m_file;
    std::string m_buf;
    bool m_bOpen = false;
    bool m_bDiscard = true;
    bool m_bFile = false; // a real file, not the null device
};

// A file position as messages show it: its low 32 bits.
inline unsigned Offset(int64_t nPos) {
    return static_cast<uint32_t>(nPos);
}

// The reason of a failure where a read that began at nAt came up short.
void ReportUnexpectedEnd(int64_t nAt);
