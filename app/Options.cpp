#include "app/Options.h"

#include "reader/LogFile.h"

#include <wx/cmdline.h>
#include <wx/log.h>

namespace {

const wxCmdLineEntryDesc kCmdLineDesc[] = {
    {wxCMD_LINE_SWITCH, "h", "help", "show this help message", wxCMD_LINE_VAL_NONE,
     wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_SWITCH, "l", "log", "generate log file", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, nullptr, "charset",
     "conversion charset for lyric; default is system setting", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_OPTION, "o", "output-dir",
     "write the MusicXML files (and logs) into this folder, made if missing", wxCMD_LINE_VAL_STRING,
     0},
    {wxCMD_LINE_SWITCH, "r", "recursive",
     "convert the .nwc files in folder arguments and their subfolders", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, "j", "jobs",
     "run up to this many conversions at once (0: one per CPU; default 1)", wxCMD_LINE_VAL_NUMBER,
     0},
    {wxCMD_LINE_SWITCH, nullptr, "strict", "exit status 1 when any conversion failed",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, nullptr, "notes",
     "list what to check in each saved score (bars that don't fill their time signature, "
     "what is not converted)",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_PARAM, nullptr, nullptr, "input file", wxCMD_LINE_VAL_STRING,
     wxCMD_LINE_PARAM_MULTIPLE},
    {wxCMD_LINE_USAGE_TEXT, nullptr, nullptr,
     "\nExamples:\n"
     "  staveport Song.nwc                  writes Song.xml beside Song.nwc\n"
     "  staveport -r -o out -j 0 library/   converts the tree library/ into out/, one\n"
     "                                      conversion per CPU\n"
     "  staveport --strict *.nwc            exit status 1 if any conversion failed",
     wxCMD_LINE_VAL_NONE, 0},
    wxCMD_LINE_DESC_END,
};

const char kBanner[] = "staveport v1.5, written by the staveport developers; free to use.\n"
                       "staveport converts <file.nwc> file to musicxml file <file.xml>.\n"
                       "This program supports upto nwc v2.0.\n";

} // namespace

bool ParseCommandLine(int argc, const wchar_t* const* argv, Options& opts, int& nExit) {
    wxCmdLineParser parser(argc, const_cast<wxChar**>(argv));
    parser.SetDesc(kCmdLineDesc);
    parser.SetLogo(kBanner);
    const int nParse = parser.Parse(true);
    if (nParse == -1) {
        wxLogMessage("Help was given, terminating.");
        parser.Usage();
        nExit = 0;
        return false;
    }
    if (nParse == 0) {
        opts.bWriteLog = parser.Found("log");
        opts.bCharset = parser.Found("charset", &opts.strCharset);
        opts.bOutputDir = parser.Found("output-dir", &opts.strOutputDir);
        opts.bRecursive = parser.Found("recursive");
        parser.Found("jobs", &opts.nJobs);
        opts.bStrict = parser.Found("strict");
        opts.bNotes = parser.Found("notes");
        for (size_t i = 0; i < parser.GetParamCount(); ++i)
            opts.vecParams.push_back(parser.GetParam(i));
        if (opts.nJobs >= 0 && !(opts.bOutputDir && opts.strOutputDir.empty())) return true;
        // Values the parser takes but a run can't use: faults of the command line all the same.
        if (opts.nJobs < 0)
            ErrPrintf("The number of jobs must be 0 or more, not %ld.\n", opts.nJobs);
        else
            ErrPrintf("The output folder name is empty.\n");
        parser.Usage();
    }
    wxLogMessage("Syntax error detected, aborting.");
    nExit = -1;
    return false;
}
