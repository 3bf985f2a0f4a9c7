#pragma once
// Which conversions a run makes: the accepted parameters, the scores found in folder arguments,
// and where each one's output and log go.

#include <wx/string.h>

#include <map>
#include <string>
#include <vector>

struct Options;

struct BatchItem {
    wxString strInput; // as given, or the folder argument joined with the path under it
    wxString strBase;  // the output is strBase + "xml", the log strBase + "txt"
    // Lines that end this item before any conversion (a clash of outputs, an unreadable
    // folder); it then counts as failed.
    std::string strRefusal;
};

// A command-line argument as text: UTF-8 where it is valid UTF-8, else the locale's reading.
wxString ArgToString(const char* szArg);

// True for names that end in ".nwc" in any letter case.
bool HasNwcEnding(const wxString& strName);

// The conversions of a run, in command-line order. mapArgBytes gives the bytes of each
// argument as the program got them, to walk folders by.
std::vector<BatchItem> CollectInputs(const Options& opts,
                                     const std::map<wxString, std::string>& mapArgBytes);
