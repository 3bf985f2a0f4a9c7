#include "output/TempFiles.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr size_t kRandomChars = 8;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Temporary files that have a name at this moment, for the handler of a stop signal: a batch
// interrupted with Ctrl-C (or ended by kill or a closed terminal) leaves none of them behind.
// Each slot owns its name; whoever takes it out of the slot frees or removes it.
constexpr size_t kTempSlots = 1024;
std::atomic<char*> g_apTempNames[kTempSlots];

// Threads in a naming section. Once a stop signal has come, no thread begins one, and the
// handler waits for those that have begun.
std::atomic<bool> g_bStopping{false};
std::atomic<int> g_nNaming{0};
thread_local int t_nNamingDepth = 0;
thread_local sigset_t t_oldMask;

void RemoveTempNamesAndStop(int nSignal) {
    g_bStopping = true;
    // No section is on this thread: the stop signals are blocked in sections.
    const struct timespec tsWait = {0, 1000000};
    for (int i = 0; i < 2000 && g_nNaming > 0; ++i) nanosleep(&tsWait, nullptr);
    for (std::atomic<char*>& slot : g_apTempNames) {
        if (char* pName = slot.exchange(nullptr)) unlink(pName);
    }
    signal(nSignal, SIG_DFL);
    raise(nSignal);
}

} // namespace

std::string RandomChars() {
    // The kernel's generator, else a mix of clock, process and count.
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

std::string InFolder(const std::string& strDir, const char* szName) {
    if (strDir.empty()) return szName;
    return (strDir == "/" ? strDir : strDir + "/") + szName;
}

size_t RegisterTempName(const std::string& strName) {
    char* pName = strdup(strName.c_str());
    if (!pName) return kNoTempSlot;
    for (size_t i = 0; i < kTempSlots; ++i) {
        char* pFree = nullptr;
        if (g_apTempNames[i].compare_exchange_strong(pFree, pName)) return i;
    }
    std::free(pName); // more names at once than slots: this one is not looked after
    return kNoTempSlot;
}

void UnregisterTempName(size_t nSlot) {
    if (nSlot < kTempSlots) std::free(g_apTempNames[nSlot].exchange(nullptr));
}

NamingSection::NamingSection() {
    if (t_nNamingDepth++ > 0) return;
    sigset_t stop;
    sigemptyset(&stop);
    for (const int nSignal : kStopSignals) sigaddset(&stop, nSignal);
    pthread_sigmask(SIG_BLOCK, &stop, &t_oldMask);
    ++g_nNaming;
    if (!g_bStopping) return;
    --g_nNaming;
    for (;;) pause(); // the program is ending by the signal
}

NamingSection::~NamingSection() {
    if (--t_nNamingDepth > 0) return;
    --g_nNaming;
    pthread_sigmask(SIG_SETMASK, &t_oldMask, nullptr);
}

int CreateScratchFile(const std::string& strDir, const char* szPrefix) {
    // O_EXCL: it can never be given a name.
    int fd =
        open(strDir.empty() ? "." : strDir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    NamingSection naming;
    const std::string strStart = InFolder(strDir, szPrefix);
    for (int i = 0; i < kNameTries; ++i) {
        const std::string strPath = strStart + RandomChars();
        // Known before it exists, should a stop signal come in between.
        const size_t nSlot = RegisterTempName(strPath);
        fd = open(strPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        const int nErr = errno;
        if (fd >= 0) unlink(strPath.c_str());
        UnregisterTempName(nSlot);
        if (fd >= 0) return fd;
        errno = nErr;
        if (nErr != EEXIST) break;
    }
    return -1;
}

void RemoveTemporaryOutputsOnStop() {
    for (const int nSignal : kStopSignals) {
        struct sigaction old;
        // A signal ignored by the caller (nohup) stays ignored.
        if (sigaction(nSignal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction act = {};
        act.sa_handler = RemoveTempNamesAndStop;
        sigemptyset(&act.sa_mask);
        sigaction(nSignal, &act, nullptr);
    }
}
