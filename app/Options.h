#pragma once
// The command line: its options, and what a run was asked to do.

#include <string>
#include <vector>

struct Options {
    bool bWriteLog = false;
    bool bCharset = false;
    std::string strCharset;
    bool bOutputDir = false;
    std::string strOutputDir;
    bool bRecursive = false;
    long nJobs = 1; // 0: one per CPU
    bool bStrict = false;
    bool bNotes = false;
    std::vector<std::string> vecParams;
};

// Parses the arguments (their bytes, the program's name first). Returns true when the run goes
// on; otherwise the help text or the version (standard output) or the fault of the command line
// (standard error) has been shown and the program ends with nExit.
bool ParseCommandLine(const std::vector<std::string>& vecArgs, Options& opts, int& nExit);
