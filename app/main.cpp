// Program entry: command line, text converter, one conversion per ".nwc" input.

#include "app/ConvertFile.h"
#include "reader/LogFile.h"
#include "reader/StringReader.h"

#include <wx/cmdline.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/strconv.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const wxCmdLineEntryDesc kCmdLineDesc[] = {
    {wxCMD_LINE_SWITCH, "h", "help", "show this help message", wxCMD_LINE_VAL_NONE,
     wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_SWITCH, "l", "log", "generate log file", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, nullptr, "charset",
     "conversion charset for lyric; default is system setting", wxCMD_LINE_VAL_STRING, 0},
    {wxCMD_LINE_PARAM, nullptr, nullptr, "input file", wxCMD_LINE_VAL_STRING,
     wxCMD_LINE_PARAM_MULTIPLE},
    wxCMD_LINE_DESC_END,
};

const char kBanner[] = "staveport v1.5, written by the staveport developers; free to use.\n"
                       "staveport converts <file.nwc> file to musicxml file <file.xml>.\n"
                       "This program supports upto nwc v2.0.\n";

// Arguments are file names: UTF-8 where they are valid UTF-8, else the locale's reading.
wxString ArgToString(const char* szArg) {
    wxString str = wxString::FromUTF8(szArg);
    if (str.empty() && *szArg) str = wxString(szArg, wxConvLocal);
    if (str.empty() && *szArg) str = wxString(szArg, wxConvISO8859_1);
    return str;
}

bool HasNwcEnding(const wxString& strName) {
    const wxString strEnd = strName.length() < 4 ? strName : strName.Right(4);
    return strEnd.Lower() == ".nwc";
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    wxInitializer initializer(argc, argv);
    if (!initializer.IsOk()) {
        std::fputs("Failed to initialize the wxWidgets library, aborting.", stderr);
        return -1;
    }

    std::vector<wxString> vecArgs;
    for (int i = 0; i < argc; ++i) vecArgs.push_back(ArgToString(argv[i]));
    std::vector<const wchar_t*> vecArgv;
    for (const wxString& str : vecArgs) vecArgv.push_back(str.wc_str());
    vecArgv.push_back(nullptr);

    g_pLyricConv = &wxConvLocal;
    std::unique_ptr<wxCSConv> pCharsetConv;
    {
        wxCmdLineParser parser(argc, const_cast<wxChar**>(vecArgv.data()));
        parser.SetDesc(kCmdLineDesc);
        parser.SetLogo(kBanner);
        const int nParse = parser.Parse(true);
        if (nParse == -1) {
            wxLogMessage("Help was given, terminating.");
            parser.Usage();
            return 0;
        }
        if (nParse != 0) {
            wxLogMessage("Syntax error detected, aborting.");
            return -1;
        }

        g_pLyricConv = &wxConvLocal;
        wxString strCharset;
        if (parser.Found("charset", &strCharset)) {
            // Kept until the program ends: every conversion uses it.
            pCharsetConv = std::make_unique<wxCSConv>(strCharset);
            if (pCharsetConv->IsOk()) {
                g_pLyricConv = pCharsetConv.get();
            } else {
                ErrPrintf("unknown charset=%s.\n", Utf8(strCharset).c_str());
                pCharsetConv.reset();
            }
        }

        const bool bWriteLog = parser.Found("log");
        for (size_t i = 0; i < parser.GetParamCount(); ++i) {
            const wxString strParam = parser.GetParam(i);
            if (HasNwcEnding(strParam)) ConvertFile(strParam, bWriteLog);
        }
    }
    g_pLyricConv = &wxConvLocal;
    return 0;
}
