#pragma once
// The command line: its description for the library's parser, and what a run was asked to do.

#include <wx/string.h>

#include <vector>

struct Options {
    bool bWriteLog = false;
    bool bCharset = false;
    wxString strCharset;
    bool bOutputDir = false;
    wxString strOutputDir;
    bool bRecursive = false;
    long nJobs = 1; // 0: one per CPU
    bool bStrict = false;
    bool bNotes = false;
    std::vector<wxString> vecParams;
};

// Parses the arguments (wide strings, as the program entry got them). Returns true when the run
// goes on; otherwise the help text or the version (standard output) or the fault of the command
// line (standard error) has been shown and the program ends with nExit.
bool ParseCommandLine(int argc, const wchar_t* const* argv, Options& opts, int& nExit);
