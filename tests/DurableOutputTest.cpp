// What a power cut right after a run finds: each output under its name is the complete old or
// the complete new file. The program's system calls, traced with strace, must put every output
// in place only after its last write and its flush to the disk, and flush the folder after, before
// the line that says the score was saved.

#include "ScoreBuilder.h"
#include "TestSupport.h"
#include "fuzz/SeedScores.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

// One traced call: its name, its first argument (a descriptor) and the names it gives.
struct Call {
    std::string strName;
    int nFd = -1;
    std::vector<std::string> vecPaths;
    long nResult = -1;
};

// The calls in the order they began. A call that another thread's call interrupted is written
// in two lines, "<unfinished ...>" and "<... name resumed>": its result comes with the second.
std::vector<Call> ReadTrace(const std::string& strPath) {
    static const std::regex reCall(
        R"(^(\d+) +([a-z0-9_]+)\((.*?)(\) += (-?\d+).*| <unfinished \.\.\.>)$)");
    static const std::regex reResumed(R"(^(\d+) +<\.\.\. [a-z0-9_]+ resumed>.*\) += (-?\d+).*$)");
    static const std::regex rePath("\"([^\"]*)\"");
    std::vector<Call> vec;
    std::map<std::string, size_t> mapUnfinished; // by thread
    for (const std::string& strLine : ts::Lines(ts::ReadFile(strPath))) {
        std::smatch m;
        if (std::regex_match(strLine, m, reResumed)) {
            const auto it = mapUnfinished.find(m[1]);
            if (it != mapUnfinished.end()) vec[it->second].nResult = std::atol(m[2].str().c_str());
            continue;
        }
        if (!std::regex_match(strLine, m, reCall)) continue;
        Call call;
        call.strName = m[2];
        const std::string strArgs = m[3];
        call.nFd = std::atoi(strArgs.c_str());
        for (std::sregex_iterator it(strArgs.begin(), strArgs.end(), rePath), end; it != end; ++it)
            call.vecPaths.push_back((*it)[1]);
        if (m[5].matched)
            call.nResult = std::atol(m[5].str().c_str());
        else
            mapUnfinished[m[1]] = vec.size();
        vec.push_back(call);
    }
    return vec;
}

bool Named(const Call& call, const std::string& strName) {
    return !call.vecPaths.empty() && call.vecPaths.back() == strName;
}

// For the output strFinal: the index of the call that put it in place, after the checks that
// its file was flushed after its last write and before that call.
void ExpectFlushedBeforePutInPlace(const std::vector<Call>& calls, const std::string& strFinal,
                                   size_t& nPlaced) {
    nPlaced = calls.size();
    for (size_t i = 0; i < calls.size(); ++i) {
        const Call& c = calls[i];
        if ((c.strName == "linkat" || c.strName == "rename" || c.strName == "renameat2") &&
            c.nResult == 0 && Named(c, strFinal))
            nPlaced = i;
    }
    ASSERT_LT(nPlaced, calls.size()) << strFinal << " was not put in place";
    // The file's descriptor: linked from /proc, or renamed from a temporary name that was
    // linked from /proc or created under it.
    size_t nFrom = nPlaced;
    int nFd = -1;
    const std::string strProc = "/proc/self/fd/";
    std::string strFrom = calls[nPlaced].vecPaths.front();
    for (size_t i = nPlaced; i-- > 0 && strFrom.rfind(strProc, 0) != 0 && nFd < 0;) {
        const Call& c = calls[i];
        if (c.strName == "linkat" && c.nResult == 0 && Named(c, strFrom)) {
            strFrom = c.vecPaths.front();
            nFrom = i;
        } else if (c.strName == "openat" && Named(c, strFrom)) {
            nFd = static_cast<int>(c.nResult);
        }
    }
    if (strFrom.rfind(strProc, 0) == 0) nFd = std::atoi(strFrom.c_str() + strProc.size());
    ASSERT_GE(nFd, 0) << strFinal;
    // Going back from there to the file's creation: the flush comes after its last write.
    bool bFlushed = false, bWritten = false;
    for (size_t i = nFrom; i-- > 0;) {
        const Call& c = calls[i];
        if (c.strName == "openat" && c.nResult == nFd) break;
        if (c.nFd != nFd) continue;
        if (c.strName == "fdatasync" || c.strName == "fsync") bFlushed = true;
        if (c.strName == "write") {
            EXPECT_TRUE(bFlushed) << strFinal << ": written after its flush";
            bWritten = true;
            break;
        }
    }
    EXPECT_TRUE(bFlushed) << strFinal << ": not flushed before it was put in place";
    EXPECT_TRUE(bWritten) << strFinal << ": no write found";
}

// The index of the first write to standard error whose text has strText, or calls.size().
size_t ErrorLineAt(const std::vector<Call>& calls, const std::string& strText) {
    for (size_t i = 0; i < calls.size(); ++i) {
        const Call& c = calls[i];
        if (c.strName == "write" && c.nFd == 2 && !c.vecPaths.empty() &&
            c.vecPaths.front().find(strText) != std::string::npos)
            return i;
    }
    return calls.size();
}

// The index of the first flush of the folder strFolder after call nAfter, or calls.size().
size_t FolderFlushAfter(const std::vector<Call>& calls, const std::string& strFolder,
                        size_t nAfter) {
    std::map<int, std::string> mapOpen;
    for (size_t i = 0; i < calls.size(); ++i) {
        const Call& c = calls[i];
        if (c.strName == "openat" && c.nResult >= 0 && !c.vecPaths.empty())
            mapOpen[static_cast<int>(c.nResult)] = c.vecPaths.back();
        if (c.strName == "fsync" && i > nAfter && mapOpen[c.nFd] == strFolder) return i;
    }
    return calls.size();
}

TEST(DurableOutput, FlushedBeforeTheyArePutInPlaceAndTheFolderAfter) {
    ts::TempDir dir;
    const sb::Bytes plain = seeds::Song(sb::V200).Build();
    std::vector<std::string> vecArgs = {"--log", "-j", "1", "-o", "out"};
    for (int i = 0; i < 5; ++i) {
        const std::string strName = "s" + std::to_string(i) + ".nwc";
        ts::WriteFile(dir.File(strName), i % 2 ? sb::Compress(plain) : plain);
        vecArgs.push_back(strName);
    }
    ASSERT_EQ(ts::RunProgram({"-o", "out", "s0.nwc"}, dir.Path()).nStatus, 0);
    ASSERT_EQ(ts::RunProgram({"-o", "out", "s0.nwc"}, dir.Path()).nStatus, 0);

    // New outputs beside the older MusicXML of s0, then all of them replaced; by one job and by
    // several, whose scores one committer puts in place beside their conversions, several
    // scores at once.
    for (int nRun = 0; nRun < 4; ++nRun) {
        vecArgs[2] = nRun < 2 ? "1" : nRun == 2 ? "3" : "8";
        SCOPED_TRACE(std::to_string(nRun) + ", jobs: " + vecArgs[2]);
        std::string strCommand = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -s 4096 -o trace "
                                 "-e trace=openat,write,close,fdatasync,fsync,linkat,rename,"
                                 "renameat,renameat2 -e signal=none " STAVEPORT_EXE;
        for (const std::string& strArg : vecArgs) strCommand += " " + strArg;
        ASSERT_EQ(std::system(("cd " + dir.Path() + " && " + strCommand + " 2>stderr").c_str()), 0)
            << ts::ReadFile(dir.File("stderr"));
        const std::vector<Call> calls = ReadTrace(dir.File("trace"));
        for (int i = 0; i < 5; ++i) {
            size_t nLast = 0;
            for (const char* szExt : {".xml", ".txt"}) {
                const std::string strFinal = "out/s" + std::to_string(i) + szExt;
                SCOPED_TRACE(strFinal);
                size_t nPlaced = 0;
                ExpectFlushedBeforePutInPlace(calls, strFinal, nPlaced);
                nLast = std::max(nLast, nPlaced);
            }
            // The outcome line tells of outputs that a power cut would leave.
            const size_t nFolderFlush = FolderFlushAfter(calls, "out", nLast);
            const std::string strSaved = "s" + std::to_string(i) + ".nwc : conversion saved";
            const size_t nSavedLine = ErrorLineAt(calls, strSaved);
            EXPECT_LT(nFolderFlush, calls.size())
                << "the folder is not flushed after the outputs of s" << i;
            EXPECT_LT(nSavedLine, calls.size()) << strSaved << ": no such line";
            EXPECT_LT(nFolderFlush, nSavedLine)
                << "s" << i << " is reported saved before its folder is flushed";
        }
    }
}

} // namespace
