// A run that replaces older outputs, stopped at many moments by a signal it catches (SIGTERM) or
// by SIGKILL: every output name holds its complete older or its complete new file, a pair is
// split only by SIGKILL and then only with the MusicXML new, no file holds an older output under
// another name, and nothing of ours stays in $TMPDIR. The same where the file system can't make
// files without a name (forced by refusing O_TMPFILE), where a later run removes the temporary
// outputs a killed one left, but not those another run still holds.

#include "ScoreBuilder.h"
#include "TestSupport.h"
#include "fuzz/SeedScores.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kScores = 24;

#if defined(__x86_64__)
constexpr uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t kAuditArch = 0;
#endif

// Makes every openat with O_TMPFILE fail as on a file system that can't make files without a
// name; inherited by the program the child runs. False where it can't be done.
bool RefuseUnnamedFiles() {
    if (kAuditArch == 0) return false;
    constexpr uint32_t kTmpFileBit = O_TMPFILE & ~O_DIRECTORY;
    // The low half of the flags argument, on a little-endian machine.
    constexpr uint32_t kFlagsAt = offsetof(seccomp_data, args) + 2 * sizeof(uint64_t);
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 0, 5),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFlagsAt),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kTmpFileBit, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog prog = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ &&
           prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}

// Whether this machine can run the program with unnamed files refused.
bool CanRefuseUnnamedFiles() {
    const pid_t pid = fork();
    if (pid == 0)
        _exit(RefuseUnnamedFiles() && open("/tmp", O_TMPFILE | O_RDWR, 0600) < 0 &&
                      errno == EOPNOTSUPP
                  ? 0
                  : 1);
    int nWait = 0;
    return pid > 0 && waitpid(pid, &nWait, 0) == pid && WIFEXITED(nWait) && WEXITSTATUS(nWait) == 0;
}

int CountLines(const std::string& strPath) {
    const std::string str = ts::ReadFile(strPath);
    return static_cast<int>(std::count(str.begin(), str.end(), '\n'));
}

bool IsTemporaryOutput(const std::string& strName) {
    return strName.compare(0, 4, ".svp") == 0;
}

std::vector<std::string> TemporaryOutputsIn(const std::string& strDir) {
    std::vector<std::string> vec = ts::ListDir(strDir);
    vec.erase(std::remove_if(vec.begin(), vec.end(),
                             [](const std::string& s) { return !IsTemporaryOutput(s); }),
              vec.end());
    return vec;
}

// The inputs, half of them compressed (their inflated copies go to $TMPDIR), their older outputs
// in out/ (each older file says whose it is), and runs of the program over them that end by
// themselves or by a signal after a given number of outcome lines.
class StoppedRunBase : public testing::Test {
protected:
    // bNamed: files without a name refused.
    void Prepare(bool bNamed) {
        m_bNamed = bNamed;
        if (m_bNamed && !CanRefuseUnnamedFiles())
            GTEST_SKIP() << "files without a name can't be refused here";
        const sb::Bytes plain = seeds::Song(sb::V200).Build();
        const sb::Bytes compressed = sb::Compress(plain);
        m_vecArgs = {"--log", "-j", "8", "-o", "out"};
        for (int i = 0; i < kScores; ++i) {
            const std::string strBase = "s" + std::to_string(100 + i);
            ts::WriteFile(m_dir.File(strBase + ".nwc"), i % 2 ? compressed : plain);
            m_vecArgs.push_back(strBase + ".nwc");
            m_vecInputFolder.push_back(strBase + ".nwc");
            for (const char* szExt : {".xml", ".txt"}) m_vecOutputs.push_back(strBase + szExt);
        }
        std::sort(m_vecOutputs.begin(), m_vecOutputs.end());
        m_vecInputFolder.insert(m_vecInputFolder.begin(), "out");
        ASSERT_EQ(Run(), 0);
        for (const std::string& strName : m_vecOutputs)
            m_mapNew[strName] = ts::ReadFile(m_dir.File("out/" + strName));
        ASSERT_NE(m_mapNew["s100.xml"], "");
    }

    static std::string Older(const std::string& strName) { return "older " + strName + "\n"; }

    // Older outputs under every output name; what else out/ holds stays.
    void PutOlderOutputs() {
        for (const std::string& strName : m_vecOutputs)
            ts::WriteFile(m_dir.File("out/" + strName), Older(strName));
    }

    // Runs the program; with nSignal, sends it once fnNow says so. The exit status, or 128 +
    // the signal.
    int Run(int nSignal = 0, const std::function<bool()>& fnNow = {}) {
        // Emptied here: the count of its lines must never see those of the run before.
        ts::WriteFile(m_strErr, std::string());
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = open(m_strErr.c_str(), O_WRONLY | O_APPEND);
            dup2(fd, 2);
            if (chdir(m_dir.Path().c_str()) != 0) _exit(126);
            setenv("TMPDIR", m_tmp.Path().c_str(), 1);
            if (m_bNamed && !RefuseUnnamedFiles()) _exit(125);
            ts::ExecProgram(m_vecArgs);
        }
        int nWait = 0;
        if (nSignal != 0) {
            // Bounded by the work: the run ends after its last input.
            while (waitpid(pid, &nWait, WNOHANG) == 0) {
                if (fnNow()) {
                    kill(pid, nSignal);
                    break;
                }
                usleep(100);
            }
        }
        waitpid(pid, &nWait, 0);
        return WIFEXITED(nWait) ? WEXITSTATUS(nWait) : 128 + WTERMSIG(nWait);
    }

    // What a stopped run may leave; counts the split pairs.
    void CheckAfterStop(int nSignal, int& nSplit) {
        const std::string strOut = m_dir.File("out");
        std::vector<std::string> vecNames = ts::ListDir(strOut);
        for (const std::string& strName : vecNames) {
            const std::string strFile = ts::ReadFile(strOut + "/" + strName);
            if (IsTemporaryOutput(strName)) {
                // Only a kill leaves them, and they hold new data only.
                EXPECT_EQ(nSignal, SIGKILL) << strName;
                EXPECT_EQ(strFile.find("older"), std::string::npos) << strName;
            } else {
                EXPECT_TRUE(strFile == Older(strName) || strFile == m_mapNew[strName]) << strName;
            }
        }
        vecNames.erase(std::remove_if(vecNames.begin(), vecNames.end(), IsTemporaryOutput),
                       vecNames.end());
        EXPECT_EQ(vecNames, m_vecOutputs);
        EXPECT_EQ(ts::ListDir(m_dir.Path()), m_vecInputFolder);
        for (int i = 0; i < kScores; ++i) {
            const std::string strBase = "s" + std::to_string(100 + i);
            const bool bNewXml =
                ts::ReadFile(strOut + "/" + strBase + ".xml") != Older(strBase + ".xml");
            const bool bNewLog =
                ts::ReadFile(strOut + "/" + strBase + ".txt") != Older(strBase + ".txt");
            // The MusicXML goes in first; only a kill comes between the two.
            EXPECT_TRUE(bNewXml == bNewLog || (nSignal == SIGKILL && bNewXml)) << strBase;
            if (bNewXml != bNewLog) ++nSplit;
        }
        for (const std::string& strName : ts::ListDir(m_tmp.Path())) {
            // A kill in the moment between making a named copy and removing its name leaves it
            // empty; nothing else may stay.
            const bool bEmptyCopy = m_bNamed && nSignal == SIGKILL &&
                                    strName.compare(0, 3, "SVP") == 0 &&
                                    ts::ReadFile(m_tmp.File(strName)).empty();
            EXPECT_TRUE(bEmptyCopy) << strName;
            unlink(m_tmp.File(strName).c_str());
        }
    }

    bool m_bNamed = false;
    ts::TempDir m_dir, m_tmp, m_errDir;
    const std::string m_strErr = m_errDir.File("stderr");
    std::vector<std::string> m_vecArgs;
    std::vector<std::string> m_vecOutputs;     // sorted
    std::vector<std::string> m_vecInputFolder; // the inputs and out/, sorted
    std::map<std::string, std::string> m_mapNew;
};

// With files without a name where the file system has them, and with named ones.
class StoppedRun : public StoppedRunBase, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override { Prepare(GetParam()); }
};

TEST_P(StoppedRun, EveryOutputOlderOrNew) {
    // The signal comes after so many lines of standard error, and at moments spread over the
    // time of a whole run: the outcome lines come in groups, once their outputs are in place, so
    // most moments of the first kind fall where the outputs are put in place or later.
    PutOlderOutputs();
    const auto tStart = std::chrono::steady_clock::now();
    ASSERT_EQ(Run(), 0);
    const auto tWhole = std::chrono::steady_clock::now() - tStart;
    int nSplit = 0, nStopped = 0, nRuns = 0, nLeft = 0;
    auto Stop = [&](int nSignal, const std::function<bool()>& fnNow) {
        PutOlderOutputs();
        const int nStatus = Run(nSignal, fnNow);
        EXPECT_TRUE(nStatus == 0 || nStatus == 128 + nSignal) << nStatus;
        ++nRuns;
        if (nStatus != 0) ++nStopped;
        CheckAfterStop(nSignal, nSplit);
        nLeft += static_cast<int>(TemporaryOutputsIn(m_dir.File("out")).size());
    };
    for (const int nSignal : {SIGTERM, SIGKILL}) {
        for (const int nLines : {0, 1, 2, 4, 7, 11, 16, 22}) {
            SCOPED_TRACE(std::string(strsignal(nSignal)) + " after " + std::to_string(nLines) +
                         " lines");
            Stop(nSignal, [&] { return nLines == 0 || CountLines(m_strErr) >= nLines; });
        }
        for (const int nEighths : {1, 2, 3, 4, 5, 6}) {
            SCOPED_TRACE(std::string(strsignal(nSignal)) + " after " + std::to_string(nEighths) +
                         "/8 of a run");
            const auto tAt = std::chrono::steady_clock::now() + tWhole * nEighths / 8;
            Stop(nSignal, [&] { return std::chrono::steady_clock::now() >= tAt; });
        }
    }
    std::printf("[ stopped  ] %d of %d runs stopped, %d pairs split by SIGKILL, %d temporary "
                "outputs left by it\n",
                nStopped, nRuns, nSplit, nLeft);
    EXPECT_GT(nStopped, 8);
    // A run to the end replaces everything and removes what the kills left.
    PutOlderOutputs();
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(ts::ListDir(m_dir.File("out")), m_vecOutputs);
    for (const std::string& strName : m_vecOutputs)
        EXPECT_EQ(ts::ReadFile(m_dir.File("out/" + strName)), m_mapNew[strName]) << strName;
}

// Named from the start, the temporary outputs of a killed run stay behind; the next run that puts
// those outputs in place removes them, but not one whose lock another run holds.
class StoppedNamedRun : public StoppedRunBase {
protected:
    void SetUp() override { Prepare(true); }
};

TEST_F(StoppedNamedRun, LeftTemporaryOutputsRemovedByTheNextRun) {
    const std::string strOut = m_dir.File("out");
    PutOlderOutputs();
    // Killed as soon as the first temporary outputs exist.
    std::vector<std::string> vecLeft;
    for (int nTry = 0; nTry < 5 && vecLeft.size() < 2; ++nTry) {
        Run(SIGKILL, [&] { return TemporaryOutputsIn(strOut).size() >= 2; });
        vecLeft = TemporaryOutputsIn(strOut);
    }
    ASSERT_GE(vecLeft.size(), 2u);
    int nSplit = 0;
    CheckAfterStop(SIGKILL, nSplit);

    // One of them as if a conversion still wrote it.
    const std::string strHeld = strOut + "/" + vecLeft[0];
    const int fdHeld = open(strHeld.c_str(), O_RDONLY);
    ASSERT_GE(fdHeld, 0);
    ASSERT_EQ(flock(fdHeld, LOCK_EX), 0);
    PutOlderOutputs(); // removes no temporary output: only the outputs are written anew
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(TemporaryOutputsIn(strOut), std::vector<std::string>{vecLeft[0]});
    close(fdHeld);
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(ts::ListDir(strOut), m_vecOutputs);
    for (const std::string& strName : m_vecOutputs)
        EXPECT_EQ(ts::ReadFile(strOut + "/" + strName), m_mapNew[strName]) << strName;
}

INSTANTIATE_TEST_SUITE_P(, StoppedRun, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "NamedTemporaries" : "UnnamedWherePossible";
                         });

} // namespace
