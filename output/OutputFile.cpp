#include "output/OutputFile.h"

#include "output/Messages.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr int kNameTries = 100;
constexpr char kNameChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kRandomChars = 8;
// Temporary outputs are hidden files of a fixed length, whatever the length of the final name.
constexpr char kTempPrefix[] = ".svp";

// Eight random name characters; the kernel's generator, else a mix of clock, process and count.
std::string RandomChars() {
    uint8_t abt[kRandomChars];
    if (getrandom(abt, sizeof abt, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof abt)) {
        static std::atomic<uint64_t> nCount{0};
        uint64_t n =
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            (static_cast<uint64_t>(getpid()) << 40) ^ (++nCount * 0x9E3779B97F4A7C15u);
        for (uint8_t& bt : abt) {
            n ^= n >> 31;
            n *= 0xBF58476D1CE4E5B9u;
            bt = static_cast<uint8_t>(n >> 56);
        }
    }
    std::string str;
    for (uint8_t bt : abt) str += kNameChars[bt % (sizeof kNameChars - 1)];
    return str;
}

std::string FolderOf(const std::string& strPath) {
    const size_t nSlash = strPath.rfind('/');
    if (nSlash == std::string::npos) return std::string();
    return nSlash == 0 ? std::string("/") : strPath.substr(0, nSlash);
}

// strName in the folder strDir (empty: the working folder).
std::string InFolder(const std::string& strDir, const char* szName) {
    if (strDir.empty()) return szName;
    return (strDir == "/" ? strDir : strDir + "/") + szName;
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

// Temporary outputs that have a name at this moment, for the handler of a stop signal: a batch
// interrupted with Ctrl-C (or ended by kill or a closed terminal) leaves none of them behind.
// Each slot owns its name; whoever takes it out of the slot frees or removes it.
constexpr size_t kTempSlots = 1024;
std::atomic<char*> g_apTempNames[kTempSlots];

size_t RegisterTempName(const std::string& strName) {
    char* pName = strdup(strName.c_str());
    if (!pName) return kNoTempSlot;
    for (size_t i = 0; i < kTempSlots; ++i) {
        char* pFree = nullptr;
        if (g_apTempNames[i].compare_exchange_strong(pFree, pName)) return i;
    }
    std::free(pName); // more outputs at once than slots: this one is not looked after
    return kNoTempSlot;
}

void UnregisterTempName(size_t nSlot) {
    if (nSlot < kTempSlots) std::free(g_apTempNames[nSlot].exchange(nullptr));
}

// Threads that are giving a file a temporary name. Once a stop signal has come, no thread starts
// to, and the handler waits for those that have begun, so that every name it removes is known.
std::atomic<bool> g_bStopping{false};
std::atomic<int> g_nNaming{0};
thread_local int t_nNamingDepth = 0;

class NamingSection {
public:
    NamingSection() {
        if (t_nNamingDepth++ > 0) return;
        ++g_nNaming;
        if (!g_bStopping) return;
        --g_nNaming;
        for (;;) pause(); // the program is ending by the signal
    }
    ~NamingSection() {
        if (--t_nNamingDepth == 0) --g_nNaming;
    }
    NamingSection(const NamingSection&) = delete;
    NamingSection& operator=(const NamingSection&) = delete;
};

void RemoveTempNamesAndStop(int nSignal) {
    g_bStopping = true;
    // The thread the signal interrupted may be in a naming section itself.
    const int nOwn = t_nNamingDepth > 0 ? 1 : 0;
    const struct timespec tsWait = {0, 1000000};
    for (int i = 0; i < 2000 && g_nNaming > nOwn; ++i) nanosleep(&tsWait, nullptr);
    for (std::atomic<char*>& slot : g_apTempNames) {
        if (char* pName = slot.exchange(nullptr)) unlink(pName);
    }
    signal(nSignal, SIG_DFL);
    raise(nSignal);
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

int CreateUniqueFile(const std::string& strDir, const char* szPrefix, unsigned nMode,
                     std::string& strPath) {
    const std::string strStart = InFolder(strDir, szPrefix);
    for (int i = 0; i < kNameTries; ++i) {
        strPath = strStart + RandomChars();
        const int fd =
            open(strPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            // Through the descriptor: the name may already stand for another file.
            if (nMode != 0600) fchmod(fd, static_cast<mode_t>(nMode));
            return fd;
        }
        if (errno != EEXIST) break;
    }
    strPath.clear();
    return -1;
}

void RemoveTemporaryOutputsOnStop() {
    for (const int nSignal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old;
        // A signal ignored by the caller (nohup) stays ignored.
        if (sigaction(nSignal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction act = {};
        act.sa_handler = RemoveTempNamesAndStop;
        sigemptyset(&act.sa_mask);
        sigaction(nSignal, &act, nullptr);
    }
}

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
    ErrPrintf("can't %s file '%s' %s\n", szWhat, EscapedName(m_strName).c_str(),
              SystemErrorText(nErr).c_str());
}

bool COutputFile::Create(const wxString& strPath, FolderCheck check) {
    Discard();
    m_bFailed = false;
    m_strName = strPath;
    m_strFinal = static_cast<const char*>(strPath.fn_str());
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
    NamingSection naming;
    m_fd = CreateUniqueFile(strDir, kTempPrefix, NewFileMode(), m_strTemp);
    if (m_fd < 0) {
        Fail("create", errno);
        return false;
    }
    m_nTempSlot = RegisterTempName(m_strTemp);
    return true;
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
    // Not flushed to the disk first: that would make a batch of small scores five times slower,
    // and guards only against a crash of the whole machine, after which the score can be
    // converted again.
    m_bFinished = true;
    return !m_bFailed;
}

bool COutputFile::Name() {
    if (m_bFailed || !m_bFinished) return false;
    if (m_fd < 0) return !m_strTemp.empty(); // named already
    if (m_strTemp.empty()) {
        NamingSection naming;
        const std::string strFd = ProcPath(m_fd);
        const std::string strPrefix = InFolder(FolderOf(m_strFinal), kTempPrefix);
        int nErr = EEXIST;
        for (int i = 0; i < kNameTries && nErr == EEXIST; ++i) {
            const std::string strTemp = strPrefix + RandomChars();
            // Known before it exists, should a stop signal come in between.
            const size_t nSlot = RegisterTempName(strTemp);
            if (linkat(AT_FDCWD, strFd.c_str(), AT_FDCWD, strTemp.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                m_strTemp = strTemp;
                m_nTempSlot = nSlot;
                nErr = 0;
            } else {
                nErr = errno;
                UnregisterTempName(nSlot);
            }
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
    if (rename(m_strTemp.c_str(), m_strFinal.c_str()) != 0) {
        Fail("replace", errno);
        return false;
    }
    ClearTemp();
    return true;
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
}

bool CommitOutputs(COutputFile* pFirst, COutputFile& second) {
    if (!pFirst) return second.Commit();
    // Before the first file moves, so that it need not be given back.
    if (second.m_bCheckFolder && !second.CheckNotFolder()) return false;
    if (!pFirst->Name() || !second.Name()) return false;
    const char* szTemp = pFirst->m_strTemp.c_str();
    const char* szFinal = pFirst->m_strFinal.c_str();

    // An older file is swapped with the new one rather than replaced, so that it can be given
    // back; where the file system can't swap, it is replaced as usual.
    struct stat st;
    bool bSwapped = false, bUndoable = true;
    if (lstat(szFinal, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            pFirst->Fail("replace", EISDIR);
            return false;
        }
        bSwapped = renameat2(AT_FDCWD, szTemp, AT_FDCWD, szFinal, RENAME_EXCHANGE) == 0;
        bUndoable = bSwapped;
    }
    if (!bSwapped && rename(szTemp, szFinal) != 0) {
        pFirst->Fail("replace", errno);
        return false;
    }
    if (!second.Commit()) {
        // The new first file goes back to its temporary name, which the destructor removes.
        if (bSwapped)
            renameat2(AT_FDCWD, szTemp, AT_FDCWD, szFinal, RENAME_EXCHANGE);
        else if (bUndoable)
            rename(szFinal, szTemp); // there was no older file
        else
            pFirst->ClearTemp();
        pFirst->m_bFailed = true;
        return false;
    }
    // After a swap the temporary name holds the older file.
    if (bSwapped) unlink(szTemp);
    pFirst->ClearTemp();
    return true;
}
