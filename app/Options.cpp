#include "app/Options.h"

#include "output/Messages.h"

#include <wx/cmdline.h>
#include <wx/msgout.h>
#include <wx/wxcrt.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#ifndef STAVEPORT_VERSION
#error "STAVEPORT_VERSION comes from the build's project version"
#endif

namespace {

const wxCmdLineEntryDesc kCmdLineDesc[] = {
    {wxCMD_LINE_SWITCH, "h", "help", "show this help text and convert nothing", wxCMD_LINE_VAL_NONE,
     wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_SWITCH, nullptr, "version", "show the program's version and convert nothing",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "l", "log", "also write a log of what was read (file.txt)",
     wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, nullptr, "charset",
     "character set of the score's texts (default: the system's)", wxCMD_LINE_VAL_STRING, 0},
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
     "before each saved score's outcome line, what to check in it", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_PARAM, nullptr, nullptr, "file.nwc|folder", wxCMD_LINE_VAL_STRING,
     wxCMD_LINE_PARAM_MULTIPLE | wxCMD_LINE_PARAM_OPTIONAL},
    wxCMD_LINE_DESC_END,
};

// What an option's value is, in the usage text.
const char* ValueName(const wxCmdLineEntryDesc& entry) {
    const std::string strLong = entry.longName;
    if (strLong == "charset") return "name";
    if (strLong == "output-dir") return "folder";
    return entry.type == wxCMD_LINE_VAL_NUMBER ? "N" : "value";
}

const char kBanner[] =
    "staveport " STAVEPORT_VERSION ", written by the staveport developers; free to use.\n"
    "Converts score files (.nwc) of versions 1.30 to 2.01 into MusicXML files (.xml).\n";

const char kExamples[] =
    "\nExamples:\n"
    "  staveport Song.nwc                  writes Song.xml beside Song.nwc\n"
    "  staveport -r -o out -j 0 library/   converts the tree library/ into out/, one\n"
    "                                      conversion per CPU\n"
    "  staveport --strict *.nwc            exit status 1 if any conversion failed\n"
    "  staveport -- -odd.nwc               a file whose name begins with -\n"
    "\nExit status: 0 done, 1 a conversion failed (--strict), 255 usage/write error.\n"
    "See `man staveport`.\n";

// The usage line and one line per option, from the table, aligned with spaces.
std::string UsageText() {
    std::string strLine = "Usage: staveport";
    std::vector<std::pair<std::string, std::string>> vecOptions;
    for (const wxCmdLineEntryDesc* p = kCmdLineDesc; p->kind != wxCMD_LINE_NONE; ++p) {
        if (p->kind == wxCMD_LINE_PARAM) {
            strLine += std::string(" ") + p->description + "...";
            continue;
        }
        const std::string strValue =
            p->kind == wxCMD_LINE_OPTION ? std::string(" <") + ValueName(*p) + ">" : "";
        const std::string strShort = p->shortName ? std::string("-") + p->shortName : "";
        const std::string strLong = std::string("--") + p->longName;
        strLine += " [" + (strShort.empty() ? strLong : strShort) + strValue + "]";
        vecOptions.emplace_back((strShort.empty() ? "    " : strShort + ", ") + strLong + strValue,
                                p->description);
    }
    size_t nWidth = 0;
    for (const auto& option : vecOptions) nWidth = std::max(nWidth, option.first.size());
    std::string strText = kBanner + ("\n" + strLine + "\n\n");
    for (const auto& option : vecOptions)
        strText += "  " + option.first + std::string(nWidth - option.first.size() + 2, ' ') +
                   option.second + "\n";
    return strText + kExamples;
}

// Keeps what the parser would print, to be said in the program's words.
class KeptOutput : public wxMessageOutput {
public:
    void Output(const wxString& str) override { m_str += str; }
    const wxString& Text() const { return m_str; }

private:
    wxString m_str;
};

// The parser names an unknown option only up to the first character it does not take in a name
// ("--output.dir" is "output", "-." is ""): the argument as typed (up to its "=") names it.
wxString TypedOption(const wxString& strStart, int argc, const wchar_t* const* argv) {
    const bool bLong = strStart.StartsWith("--");
    for (int i = 1; i < argc; ++i) {
        const wxString strArg = argv[i];
        if (strArg == "--") break;
        if (!strArg.StartsWith(strStart) || (!bLong && strArg.StartsWith("--"))) continue;
        const wxString strRest = strArg.Mid(strStart.size());
        if (strRest.empty() || (bLong && strRest[0] == '=')) return strStart;
        const wxUniChar c = strRest[0];
        if (wxIsalnum(c) || c == '_' || c == '-' || c == '?') continue;
        return bLong ? strArg.BeforeFirst('=') : strStart + c;
    }
    return strStart;
}

// The parser's first complaint in the program's words: "unknown option '--bogus'".
wxString ParserFault(const wxString& strText, int argc, const wchar_t* const* argv) {
    wxString strFault = strText.BeforeFirst('\n').Strip(wxString::both);
    if (strFault.EndsWith(".")) strFault.RemoveLast();
    wxString strRest;
    if (strFault.StartsWith("Unknown long option '", &strRest))
        return "unknown option '" + TypedOption("--" + strRest.BeforeLast('\''), argc, argv) + "'";
    if (strFault.StartsWith("Unknown option '", &strRest))
        return "unknown option '" + TypedOption("-" + strRest.BeforeLast('\''), argc, argv) + "'";
    strFault = strFault.Left(1).Lower() + strFault.Mid(1);
    // The parser names an option without its dashes.
    const int nName = strFault.Find("option '");
    if (nName != wxNOT_FOUND) {
        const size_t nAt = static_cast<size_t>(nName) + 8;
        const size_t nEnd = strFault.find('\'', nAt);
        if (nEnd != wxString::npos) strFault.insert(nAt, nEnd - nAt == 1 ? "-" : "--");
    }
    return strFault;
}

// The name of a typed option may hold any bytes: escaped as every name of a message.
bool Fault(const wxString& strFault, int& nExit) {
    ErrPrintf("staveport: %s\nTry 'staveport --help'.\n", EscapedName(strFault).c_str());
    nExit = -1;
    return false;
}

} // namespace

bool ParseCommandLine(int argc, const wchar_t* const* argv, Options& opts, int& nExit) {
    wxCmdLineParser parser(argc, const_cast<wxChar**>(argv));
    parser.SetDesc(kCmdLineDesc);
    KeptOutput kept;
    wxMessageOutput* pOldOutput = wxMessageOutput::Set(&kept);
    const int nParse = parser.Parse(false);
    wxMessageOutput::Set(pOldOutput);
    if (nParse == -1) {
        const std::string strUsage = UsageText();
        std::fwrite(strUsage.data(), 1, strUsage.size(), stdout);
        nExit = 0;
        return false;
    }
    if (nParse != 0) return Fault(ParserFault(kept.Text(), argc, argv), nExit);
    if (parser.Found("version")) {
        std::fputs("staveport " STAVEPORT_VERSION "\n", stdout);
        nExit = 0;
        return false;
    }
    opts.bWriteLog = parser.Found("log");
    opts.bCharset = parser.Found("charset", &opts.strCharset);
    opts.bOutputDir = parser.Found("output-dir", &opts.strOutputDir);
    opts.bRecursive = parser.Found("recursive");
    parser.Found("jobs", &opts.nJobs);
    opts.bStrict = parser.Found("strict");
    opts.bNotes = parser.Found("notes");
    for (size_t i = 0; i < parser.GetParamCount(); ++i)
        opts.vecParams.push_back(parser.GetParam(i));
    // Values the parser takes but a run can't use: faults of the command line all the same.
    if (opts.vecParams.empty()) return Fault("no file.nwc or folder given", nExit);
    if (opts.nJobs < 0)
        return Fault("the number of jobs must be 0 or more, not " + std::to_string(opts.nJobs),
                     nExit);
    if (opts.bOutputDir && opts.strOutputDir.empty())
        return Fault("the output folder name is empty", nExit);
    return true;
}
