#pragma once
// What the fuzzers share: reports that stay visible when the fuzzer discards the program's
// standard error, a private folder of the process for inputs, outputs and temporary files (TMPDIR
// points there), and the check that no temporary file of the container reader stays in it.

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ff {

inline std::string g_strDir; // the private folder
inline int g_nReportFd = 2;  // standard error as it was at start
inline const char* g_szFuzzer = "fuzzer";

[[noreturn]] inline void Fail(const std::string& strWhat) {
    dprintf(g_nReportFd, "%s: %s\n", g_szFuzzer, strWhat.c_str());
    std::abort();
}

inline void RemoveDir() {
    if (g_strDir.empty()) return;
    if (DIR* pDir = opendir(g_strDir.c_str())) {
        while (dirent* pEnt = readdir(pDir)) {
            if (std::strcmp(pEnt->d_name, ".") && std::strcmp(pEnt->d_name, ".."))
                unlink((g_strDir + "/" + pEnt->d_name).c_str());
        }
        closedir(pDir);
    }
    rmdir(g_strDir.c_str());
}

// Keeps standard error for the reports, makes the private folder (removed at exit) and points
// TMPDIR to it.
inline void Setup(const char* szFuzzer) {
    g_szFuzzer = szFuzzer;
    g_nReportFd = dup(2);
    if (g_nReportFd < 0) g_nReportFd = 2;
    const char* szTmp = std::getenv("TMPDIR");
    std::string strTemplate = std::string(szTmp && *szTmp ? szTmp : "/tmp") + "/svpfuzz.XXXXXX";
    if (!mkdtemp(&strTemplate[0])) Fail("cannot create a private folder");
    g_strDir = strTemplate;
    std::atexit(RemoveDir);
    setenv("TMPDIR", g_strDir.c_str(), 1);
}

inline void CheckNoTemporaryFiles() {
    if (DIR* pDir = opendir(g_strDir.c_str())) {
        while (dirent* pEnt = readdir(pDir)) {
            if (std::strncmp(pEnt->d_name, "SVP", 3) == 0) {
                const std::string strName = pEnt->d_name; // the entry goes with the folder
                closedir(pDir);
                Fail("temporary file left behind: " + strName);
            }
        }
        closedir(pDir);
    }
}

} // namespace ff
