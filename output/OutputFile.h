#pragma once
// The output files of a conversion (the MusicXML and the log), with what they need and nothing
// of the score: temporary files, putting outputs in place, the clean-up when the program is
// stopped, and the messages on standard error (output/Messages.h).
//
// A file written in the folder of its final name, without a name or under a short temporary one,
// and moved over its final name only when it is complete, so that a failed or killed run never
// leaves a cut file under the final name and an older file of that name stays as it was. Failures
// are reported once each on standard error, with the final name.
//
// A temporary name is ".svp", eight characters made from the final name and a slot digit (or,
// with more conversions of one output at once than slots, eight random characters), and the
// file under it is locked (flock) by the conversion that writes it for as long as it has that
// name. A run killed without warning (SIGKILL) can leave such files behind; one whose lock is
// free belongs to no running conversion, and the next output of that final name removes it.

#include <string>

#include <cstddef>
#include <vector>

struct ScoreOutputs;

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
    // ordinary new file, after removing the stale temporary files of the final name. Fails when
    // the final name is a folder, at once or on Commit.
    bool Create(const std::string& strPath, FolderCheck check = FolderCheck::kAtCreate);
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
    // Flushes the finished file to the disk (before it is put in place); false, reported, when
    // that fails.
    bool Flush();
    // Puts the finished file in place: it takes the final name when that is free, else it moves
    // over it with one rename.
    bool Commit();
    // Removes the temporary file (when it is still there).
    void Discard();

private:
    friend void CommitScores(std::vector<ScoreOutputs>& vecScores, size_t nThreads);
    // One score's files put in place, after their flush.
    static bool CommitPair(COutputFile& first, COutputFile* pSecond);
    void Fail(const char* szWhat, int nErr);
    // The folder check left to the end: false (reported) when a folder has the final name.
    bool CheckNotFolder();
    // Creates the file under a temporary name, locked; false with errno set.
    bool CreateNamed();
    // Keeps the lock of the file under its new temporary name beyond the descriptor written
    // through; false with errno set.
    bool HoldLock();
    // Gives a finished file its temporary name (if it has none yet) and closes it.
    bool Name();
    // Everything short of the last step: a finished file whose final name is free stays as it
    // is (Commit links it there), any other gets its temporary name.
    bool Prepare();
    // Forgets the temporary name (the file under it is gone or has been moved).
    void ClearTemp();

    int m_fd = -1;
    bool m_bFailed = false;
    bool m_bFinished = false;
    bool m_bCheckFolder = false; // a folder under the final name is still to be looked for
    std::string m_strFinal;      // the final name, as the file system spells it
    std::string m_strTemp;       // the temporary name; empty while the file has none
    size_t m_nTempSlot = static_cast<size_t>(-1); // where a stop signal finds m_strTemp
    int m_fdLock = -1; // holds the lock of the file while it has m_strTemp
};

// Puts two finished files in place, first then second (pSecond may be null), each with one step
// once everything that can fail before has been done: a stop signal that the program catches
// comes only before or after both, and a run killed in between leaves the first new beside the
// older second (or none). Should the second fail at its last step, the first stays in place.
// Both are flushed to the disk before, and their folder after: a power cut leaves each name
// with its complete old or complete new file.
bool CommitOutputs(COutputFile& first, COutputFile* pSecond);

// The outputs of one score, and whether they were put in place.
struct ScoreOutputs {
    COutputFile* pFirst;
    COutputFile* pSecond;             // may be null
    std::string* pMessages = nullptr; // where its messages go (null: as ErrPrintf's go)
    bool bCommitted = false;
    bool bOutOfMemory = false; // not put in place: memory ran short on the way, unsaid
};
// CommitOutputs for several scores at once, cheaper than one by one: all files are flushed to
// the disk before the first rename, each folder once after the last. Up to nThreads threads
// (the caller's among them) flush the files of a score each at once.
void CommitScores(std::vector<ScoreOutputs>& vecScores, size_t nThreads = 1);

// Writes all n bytes to the descriptor, going on after interruptions; false with errno set.
bool WriteAll(int fd, const void* p, size_t n);
