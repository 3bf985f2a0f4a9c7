#include "output/OutputFile.h"

#include "output/Messages.h"
#include "output/TempFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Flushes the descriptor's data (fdatasync) or data and entry (fsync) to the disk, going on
// after interruptions: 0, or why not (errno). EINVAL: a file system that keeps nothing to flush.
int SyncToDisk(int fd, int (*pSync)(int)) {
    while (pSync(fd) != 0) {
        if (errno == EINVAL) return 0;
        if (errno != EINTR) return errno;
    }
    return 0;
}

// Conversions of one output at once that get a temporary name of their own; any more take
// random ones, which no later run looks for.
constexpr int kOutputSlots = 4;
// Temporary outputs are hidden files of a fixed length, whatever the length of the final name.
constexpr char kTempPrefix[] = ".svp";

std::string FolderOf(const std::string& strPath) {
    const size_t nSlash = strPath.rfind('/');
    if (nSlash == std::string::npos) return std::string();
    return nSlash == 0 ? std::string("/") : strPath.substr(0, nSlash);
}

// The temporary name of slot nSlot for the final name: eight characters of a hash (FNV-1a) of
// the final name's last part, then the slot's digit.
std::string SlotName(const std::string& strFinal, int nSlot) {
    const size_t nSlash = strFinal.rfind('/');
    uint64_t nHash = 0xCBF29CE484222325u;
    for (size_t i = nSlash == std::string::npos ? 0 : nSlash + 1; i < strFinal.size(); ++i) {
        nHash ^= static_cast<unsigned char>(strFinal[i]);
        nHash *= 0x100000001B3u;
    }
    std::string strName = kTempPrefix;
    for (int i = 0; i < 8; ++i, nHash /= sizeof kNameChars - 1)
        strName += kNameChars[nHash % (sizeof kNameChars - 1)];
    strName += static_cast<char>('0' + nSlot);
    return InFolder(FolderOf(strFinal), strName.c_str());
}

// The temporary name of try nTry: the slots first, then random names.
std::string TempName(const std::string& strFinal, int nTry) {
    if (nTry < kOutputSlots) return SlotName(strFinal, nTry);
    return InFolder(FolderOf(strFinal), kTempPrefix) + RandomChars();
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the file of a temporary name whose lock no one holds, left by a killed run: true when
// the name is free now.
bool RemoveIfStale(const std::string& strTemp) {
    const int fd = open(strTemp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    struct stat st, stName;
    // Still the file looked at: another run may have removed it and made a new one meanwhile.
    const bool bRemoved = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                          flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                          lstat(strTemp.c_str(), &stName) == 0 && SameFile(st, stName) &&
                          unlink(strTemp.c_str()) == 0;
    close(fd);
    return bRemoved;
}

// Every slot of the final name: where files are named from the start, a killed run leaves them
// whether or not it was replacing an output.
void RemoveStaleTemps(const std::string& strFinal) {
    for (int nSlot = 0; nSlot < kOutputSlots; ++nSlot) RemoveIfStale(SlotName(strFinal, nSlot));
}

// Locks a file just created under strTemp; false when another run, finding it unlocked in the
// moment before, took it for stale and removed it. Where the file system has no locks, the file
// stays unlocked (and no run takes it for stale).
bool LockCreated(int fd, const std::string& strTemp) {
    int nLocked;
    while ((nLocked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (nLocked != 0) return true;
    struct stat st, stName;
    return fstat(fd, &st) == 0 && st.st_nlink > 0 && lstat(strTemp.c_str(), &stName) == 0 &&
           SameFile(st, stName);
}

// The umask without changing it: other threads may be creating files meanwhile.
unsigned ReadUmask() {
    if (FILE* pStatus = std::fopen("/proc/self/status", "r")) {
        char szLine[256];
        unsigned nMask = 0;
        bool bFound = false;
        while (!bFound && std::fgets(szLine, sizeof szLine, pStatus))
            bFound = std::sscanf(szLine, "Umask: %o", &nMask) == 1;
        std::fclose(pStatus);
        if (bFound) return nMask;
    }
    const mode_t nMask = umask(022);
    umask(nMask);
    return nMask;
}

// The name through which an unnamed file can be linked into a folder.
std::string ProcPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// Read once before any thread starts: the umask is set at the start and stays as it is.
const unsigned g_nUmask = ReadUmask();

// Permissions of an ordinary new file: 0666 under the process's umask.
unsigned NewFileMode() {
    return 0666 & ~g_nUmask;
}

// Whether unnamed files can be named through /proc; asked once.
const bool g_bProcFds = access("/proc/self/fd", X_OK) == 0;

} // namespace

bool WriteAll(int fd, const void* p, size_t n) {
    const char* pAt = static_cast<const char*>(p);
    while (n > 0) {
        const ssize_t nDone = write(fd, pAt, n);
        if (nDone < 0 && errno == EINTR) continue;
        if (nDone <= 0) {
            if (nDone == 0) errno = ENOSPC;
            return false;
        }
        pAt += nDone;
        n -= static_cast<size_t>(nDone);
    }
    return true;
}

COutputFile::~COutputFile() {
    Discard();
}

void COutputFile::Fail(const char* szWhat, int nErr) {
    if (m_bFailed) return;
    m_bFailed = true;
    ErrPrintf("can't %s file '%s' %s\n", szWhat, EscapedName(m_strFinal).c_str(),
              SystemErrorText(nErr).c_str());
}

bool COutputFile::Create(const std::string& strPath, FolderCheck check) {
    Discard();
    m_bFailed = false;
    m_strFinal = strPath;
    m_bCheckFolder = check == FolderCheck::kAtCommit;
    if (m_strFinal.empty()) {
        Fail("create", ENOENT);
        return false;
    }
    if (!m_bCheckFolder && !CheckNotFolder()) return false;
    const std::string strDir = FolderOf(m_strFinal);
    // A file without a name until it is complete: a killed run leaves nothing. It is named
    // through /proc, so without /proc (or where the file system can't) it gets its name now.
    if (g_bProcFds) {
        m_fd = open(strDir.empty() ? "." : strDir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            fchmod(m_fd, static_cast<mode_t>(NewFileMode()));
            return true;
        }
    }
    if (!CreateNamed()) {
        Fail("create", errno);
        return false;
    }
    return true;
}

bool COutputFile::CreateNamed() {
    RemoveStaleTemps(m_strFinal);
    NamingSection naming;
    int nErr = EEXIST;
    for (int nTry = 0; nTry < kNameTries && m_fd < 0; ++nTry) {
        std::string strTemp = TempName(m_strFinal, nTry);
        // Known before it exists, should a stop signal come in between.
        const size_t nSlot = RegisterTempName(strTemp);
        const int fd =
            open(strTemp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        nErr = errno;
        if (fd >= 0 && LockCreated(fd, strTemp)) {
            // Through the descriptor: the name may already stand for another file.
            fchmod(fd, static_cast<mode_t>(NewFileMode()));
            m_fd = fd;
            m_strTemp = std::move(strTemp); // a copy could fail with the file made
            m_nTempSlot = nSlot;
            if (HoldLock()) return true;
            nErr = errno;
            Discard();
            break;
        }
        if (fd >= 0) {
            close(fd);
            nErr = EEXIST;
        }
        UnregisterTempName(nSlot);
        if (nErr != EEXIST) break;
    }
    errno = nErr;
    return false;
}

bool COutputFile::HoldLock() {
    m_fdLock = fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    return m_fdLock >= 0;
}

bool COutputFile::CheckNotFolder() {
    m_bCheckFolder = false;
    struct stat st;
    if (lstat(m_strFinal.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        Fail("create", EISDIR);
        return false;
    }
    return true;
}

bool COutputFile::Write(const void* p, size_t n) {
    if (m_bFailed || m_fd < 0) return false;
    const int nErr = WriteUnreported(p, n);
    if (nErr == 0) return true;
    Fail("write", nErr);
    return false;
}

int COutputFile::WriteUnreported(const void* p, size_t n) const {
    if (m_fd < 0) return EBADF;
    return WriteAll(m_fd, p, n) ? 0 : errno;
}

bool COutputFile::Finish() {
    if (m_fd < 0 || m_bFinished) return !m_bFailed && m_fd >= 0;
    // The disk starts on it now; the flush before it is put in place then mostly waits for
    // what is under way, and flushes of several files share the journal's commit.
    if (!m_bFailed) sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    m_bFinished = true;
    return !m_bFailed;
}

bool COutputFile::Flush() {
    if (m_bFailed || !m_bFinished || m_fd < 0) return false;
    const int nErr = SyncToDisk(m_fd, fdatasync);
    if (nErr == 0) return true;
    Fail("write", nErr);
    return false;
}

bool COutputFile::Name() {
    if (m_bFailed || !m_bFinished) return false;
    if (m_fd < 0) return !m_strTemp.empty(); // named already
    if (m_strTemp.empty()) {
        NamingSection naming;
        // Locked before it has a name, so that no other run ever finds it unlocked.
        flock(m_fd, LOCK_EX);
        const std::string strFd = ProcPath(m_fd);
        int nErr = EEXIST;
        bool bLookedAt = false; // the slot's file has been looked at for being stale
        for (int nTry = 0; nTry < kNameTries && nErr == EEXIST; ++nTry) {
            std::string strTemp = TempName(m_strFinal, nTry);
            const size_t nSlot = RegisterTempName(strTemp);
            if (linkat(AT_FDCWD, strFd.c_str(), AT_FDCWD, strTemp.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                // Moved, not copied: a copy could fail for memory with the name already made,
                // and the file would stay behind under it.
                m_strTemp = std::move(strTemp);
                m_nTempSlot = nSlot;
                nErr = HoldLock() ? 0 : errno;
                continue;
            }
            nErr = errno;
            UnregisterTempName(nSlot);
            // A slot taken by a killed run is freed and tried once more. Only a file that
            // replaces another comes here, and the slots are tried in order, so a killed run's
            // file is found by the next one that replaces that output.
            if (nErr == EEXIST && nTry < kOutputSlots && !bLookedAt && RemoveIfStale(strTemp)) {
                bLookedAt = true;
                --nTry;
                continue;
            }
            bLookedAt = false;
        }
        if (nErr != 0) {
            Fail("create", nErr);
            return false;
        }
    }
    const int nClosed = close(m_fd);
    m_fd = -1;
    if (nClosed != 0 && errno != EINTR) {
        Fail("write", errno);
        return false;
    }
    return true;
}

bool COutputFile::Commit() {
    // Where nothing has the final name yet, the unnamed file takes it at once: one change of the
    // folder instead of two, which parallel conversions into one folder queue for.
    if (m_fd >= 0 && m_strTemp.empty() && m_bFinished && !m_bFailed &&
        linkat(AT_FDCWD, ProcPath(m_fd).c_str(), AT_FDCWD, m_strFinal.c_str(), AT_SYMLINK_FOLLOW) ==
            0) {
        const int nClosed = close(m_fd);
        const int nErr = errno;
        m_fd = -1;
        if (nClosed != 0 && nErr != EINTR) {
            unlink(m_strFinal.c_str()); // the name was free before
            Fail("write", nErr);
            return false;
        }
        return true;
    }
    // Something has the final name (or the link failed otherwise): only now is it looked at.
    if (m_bCheckFolder && !CheckNotFolder()) return false;
    if (!Name()) return false;
    NamingSection naming;
    if (rename(m_strTemp.c_str(), m_strFinal.c_str()) != 0) {
        Fail("replace", errno);
        return false;
    }
    ClearTemp();
    return true;
}

bool COutputFile::Prepare() {
    if (m_bCheckFolder && !CheckNotFolder()) return false;
    struct stat st;
    if (m_fd >= 0 && m_strTemp.empty() && lstat(m_strFinal.c_str(), &st) != 0 && errno == ENOENT)
        return m_bFinished && !m_bFailed;
    return Name();
}

void COutputFile::Discard() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
    m_bFinished = false;
    if (!m_strTemp.empty()) unlink(m_strTemp.c_str());
    ClearTemp();
}

void COutputFile::ClearTemp() {
    UnregisterTempName(m_nTempSlot);
    m_nTempSlot = kNoTempSlot;
    m_strTemp.clear();
    if (m_fdLock >= 0) close(m_fdLock);
    m_fdLock = -1;
}

bool COutputFile::CommitPair(COutputFile& first, COutputFile* pSecond) {
    if (!pSecond) return first.Commit();
    if (!first.Prepare() || !pSecond->Prepare()) return false;
    // The MusicXML first: a kill between the two leaves the new MusicXML beside the older log,
    // never a new log that tells of a MusicXML that is not there.
    NamingSection naming;
    return first.Commit() && pSecond->Commit();
}

namespace {

// Flushes a folder's entries to the disk: 0, or why not (errno).
int FlushFolder(const std::string& strFolder) {
    const int fd =
        open(strFolder.empty() ? "." : strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int nErr = SyncToDisk(fd, fsync);
    close(fd);
    return nErr;
}

} // namespace

void CommitScores(std::vector<ScoreOutputs>& vecScores, size_t nThreads) {
    // The caller's buffer comes back on every way out, also after a failed allocation.
    const ErrBufferScope restore(ErrBuffer());
    std::string* const pOldBuffer = restore.Outer();
    auto MessagesOf = [pOldBuffer](const ScoreOutputs& score) {
        SetErrBuffer(score.pMessages ? score.pMessages : pOldBuffer);
    };
    // Every file is on the disk before any is renamed: after a power cut each name holds the
    // complete old or the complete new file. Flushes one after another each wait for the disk;
    // under way together they share its work. A score's files are flushed by one thread, so that
    // its messages keep their order. (Renames between the flushes made one job's run slower.)
    std::atomic<size_t> nNext{0};
    auto FlushSome = [&] {
        for (size_t i = nNext++; i < vecScores.size(); i = nNext++) {
            ScoreOutputs& score = vecScores[i];
            // On a thread of its own a failed allocation would end the program.
            try {
                MessagesOf(score);
                score.bCommitted =
                    score.pFirst->Flush() && (!score.pSecond || score.pSecond->Flush());
            } catch (const std::bad_alloc&) {
                score.bCommitted = false;
                score.bOutOfMemory = true;
            }
        }
    };
    std::vector<std::thread> vecHelpers;
    try {
        const size_t nHelpers = std::min(nThreads, vecScores.size());
        if (nHelpers > 1) vecHelpers.reserve(nHelpers - 1);
        for (size_t i = 1; i < nHelpers; ++i) vecHelpers.emplace_back(FlushSome);
    } catch (const std::system_error&) {
        // fewer threads flush the same files
    } catch (const std::bad_alloc&) {
    }
    FlushSome();
    for (std::thread& t : vecHelpers) t.join();
    for (ScoreOutputs& score : vecScores) {
        MessagesOf(score);
        score.bCommitted =
            score.bCommitted && COutputFile::CommitPair(*score.pFirst, score.pSecond);
    }
    // Then the renames themselves, each folder once, after the last.
    std::vector<std::string> vecFlushed;
    for (ScoreOutputs& score : vecScores) {
        MessagesOf(score);
        for (COutputFile* pFile : {score.pFirst, score.pSecond}) {
            if (!score.bCommitted || !pFile) continue;
            const std::string strFolder = FolderOf(pFile->m_strFinal);
            if (std::find(vecFlushed.begin(), vecFlushed.end(), strFolder) != vecFlushed.end())
                continue;
            if (const int nErr = FlushFolder(strFolder)) {
                pFile->Fail("write", nErr);
                score.bCommitted = false;
            } else {
                vecFlushed.push_back(strFolder);
            }
        }
    }
}

bool CommitOutputs(COutputFile& first, COutputFile* pSecond) {
    std::vector<ScoreOutputs> vecScore = {{&first, pSecond}};
    CommitScores(vecScore);
    return vecScore[0].bCommitted;
}
