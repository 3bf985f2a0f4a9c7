#pragma once
// The output files of a conversion (the MusicXML and the log), with what they need and nothing
// of the score: temporary files, putting outputs in place, the clean-up when the program is
// stopped, and the messages on standard error (output/Messages.h).
//
// A file written in the folder of its final name, without a name or under a short temporary one,
// and moved over its final name only when it is complete, so that a failed or killed run never
// leaves a cut file under the final name and an older file of that name stays as it was. Failures
// are reported once each on standard error, with the final name.

#include <wx/string.h>

#include <cstddef>
#include <string>

constexpr size_t kNoTempSlot = static_cast<size_t>(-1);

class COutputFile {
public:
    COutputFile() = default;
    // Removes the temporary file unless it was put in place.
    ~COutputFile();
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    // When a folder under the final name is found: at once, or only when the file is put in
    // place (with the same message). Looking up a name that does not exist yet waits for the
    // lock of its folder, which parallel conversions into one folder hold in turn to add their
    // outputs: looked at only in the end, where the name turns out to be free, it is not looked
    // up twice.
    enum class FolderCheck { kAtCreate, kAtCommit };

    // Creates the temporary file exclusively (never through a link), with the mode of an
    // ordinary new file. Fails when the final name is a folder, at once or on Commit.
    bool Create(const wxString& strPath, FolderCheck check = FolderCheck::kAtCreate);
    bool IsOpen() const { return m_fd >= 0; }
    // Writes all n bytes. After the first failure nothing more is written.
    bool Write(const void* p, size_t n);
    // Writes all n bytes and reports nothing: 0, or the error for FailWrite. It touches only the
    // descriptor, so another thread may call it while this one waits for it.
    int WriteUnreported(const void* p, size_t n) const;
    // Reports a failed write as Write does (once) and fails the file.
    void FailWrite(int nErr) { Fail("write", nErr); }
    bool Failed() const { return m_bFailed; }
    // Ends the writing; false after any failure. Nothing more is written.
    bool Finish();
    // Puts the finished file in place: it takes the final name when that is free, else it moves
    // over it with one rename.
    bool Commit();
    // Removes the temporary file (when it is still there).
    void Discard();

private:
    friend bool CommitOutputs(COutputFile* pFirst, COutputFile& second);
    void Fail(const char* szWhat, int nErr);
    // The folder check left to the end: false (reported) when a folder has the final name.
    bool CheckNotFolder();
    // Gives a finished file its temporary name (if it has none yet) and closes it.
    bool Name();
    // Forgets the temporary name (the file under it is gone or has been moved).
    void ClearTemp();

    int m_fd = -1;
    bool m_bFailed = false;
    bool m_bFinished = false;
    bool m_bCheckFolder = false;      // a folder under the final name is still to be looked for
    wxString m_strName;               // the final name, for messages
    std::string m_strFinal;           // the final name, as the file system spells it
    std::string m_strTemp;            // the temporary name; empty while the file has none
    size_t m_nTempSlot = kNoTempSlot; // where a stop signal finds m_strTemp
};

// Puts two finished files in place together: both, or (as far as the file system allows)
// neither. pFirst may be null. An older file under the first name is given back when the
// second can't be moved.
bool CommitOutputs(COutputFile* pFirst, COutputFile& second);

// Creates a file exclusively under strDir + "/" + strPrefix + eight random letters and digits
// (strDir empty: the working folder), never through a link, with permissions nMode through the
// descriptor. Returns the descriptor (and the name in strPath), or -1 with errno set.
int CreateUniqueFile(const std::string& strDir, const char* szPrefix, unsigned nMode,
                     std::string& strPath);

// Makes Ctrl-C, kill and a closed terminal remove the temporary outputs that have a name at that
// moment before the program ends by the signal as usual.
void RemoveTemporaryOutputsOnStop();

// Writes all n bytes to the descriptor, going on after interruptions; false with errno set.
bool WriteAll(int fd, const void* p, size_t n);
