#pragma once
// A file written under a temporary name in its folder and renamed over the target only when
// complete, so that readers never see half a file and a failure keeps the older one.
// Unlike the library's temporary file it never changes the process's file mode mask, which is
// shared by all threads: conversions running at once could otherwise create files with no
// permissions at all.

#include <wx/file.h>
#include <wx/string.h>

#include <cstddef>

class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file beside strPath, with the permissions of an existing strPath,
    // otherwise those a new file gets (0666 less the file mode mask).
    bool Open(const wxString& strPath);
    bool Write(const void* p, size_t n);
    // Closes the temporary file and renames it over the target.
    bool Commit();
    // Closes and removes the temporary file.
    void Discard();

private:
    wxFile m_file;
    wxString m_strPath;
    wxString m_strTemp;
};
