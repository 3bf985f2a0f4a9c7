#pragma once
// Which conversions a run makes: the accepted parameters, the scores found in folder arguments,
// and where each one's output and log go.

#include <wx/string.h>

#include <string>
#include <vector>

struct Options;

struct BatchItem {
    wxString strInput; // as given, or the folder argument joined with the path under it
    wxString strBase;  // the output is strBase + "xml", the log strBase + "txt"
    // Lines that end this item before any conversion (a clash of outputs, an unreadable
    // folder); it then counts as failed, unless bSkipped.
    std::string strRefusal;
    // An argument with nothing to convert (a folder without -r, a folder without scores): its
    // line is said, and it counts as neither saved nor failed.
    bool bSkipped = false;
};

class wxMBConv;

// File names as the file system has them: UTF-8, with the bytes of a name that is not valid
// UTF-8 kept as private-use characters, so that such a name opens the very file it names (and
// not a file whose name reads the same in another encoding). The program makes it the
// library's file-name converter.
wxMBConv& FileNameConv();

// A command-line argument or a name found in a folder as text, through FileNameConv().
wxString ArgToString(const char* szArg);

// True for names that end in ".nwc" in any letter case.
bool HasNwcEnding(const wxString& strName);

// The conversions of a run, in command-line order.
std::vector<BatchItem> CollectInputs(const Options& opts);
